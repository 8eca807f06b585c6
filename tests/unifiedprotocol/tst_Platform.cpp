#include "MyPlatform.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace unifiedprotocol;

namespace {

struct CountingListener : PlatformEventListener
{
    std::vector<std::pair<int, void *>> events;
    std::function<void(int)> onEvent;
    void timerEvent(int timerId, void *context) override
    {
        events.emplace_back(timerId, context);
        if (onEvent)
            onEvent(timerId);
    }
};

struct CapturingPlatform : MyPlatform
{
    std::vector<std::pair<int, std::string>> lines;
    void writeLog(int level, const std::string &text) override { lines.emplace_back(level, text); }
};

// Runs the event loop until a repeating 5 ms timer has fired a few times, so that every timer due
// earlier has had its chance.
void settle(MyPlatform &platform)
{
    CountingListener marker;
    const int id = platform.registerTimer(&marker, 5, nullptr, false);
    QTRY_VERIFY(marker.events.size() >= 3);
    platform.unregisterTimer(id);
}

// What writeLog prints, read back through a temporary file standing in for standard output.
QByteArray printedBy(const std::function<void()> &print)
{
    QTemporaryFile file;
    if (!file.open())
        return "cannot open temporary file";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    print();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void singleShotFiresOnceAndListenerMayRegisterAtOnce()
    {
        MyPlatform platform;
        CountingListener listener;
        int context = 0;
        int second = 0;
        listener.onEvent = [&](int id) {
            // The fired timer is already gone: unregistering it changes nothing.
            platform.unregisterTimer(id);
            if (second == 0)
                second = platform.registerTimer(&listener, 1, nullptr, true);
        };
        const int first = platform.registerTimer(&listener, 1, &context, true);
        QVERIFY(first > 0);
        QTRY_COMPARE(listener.events.size(), size_t(2));
        settle(platform);
        QCOMPARE(listener.events.size(), size_t(2));
        QCOMPARE(listener.events[0], std::make_pair(first, static_cast<void *>(&context)));
        QVERIFY(second > 0);
        QCOMPARE(listener.events[1].first, second);
    }

    void repeatingTimerRunsUntilUnregistered()
    {
        MyPlatform platform;
        CountingListener listener;
        const int id = platform.registerTimer(&listener, 1, nullptr, false);
        QTRY_VERIFY(listener.events.size() >= 3);
        platform.unregisterTimer(id);
        platform.unregisterTimer(id);
        platform.unregisterTimer(987654);
        const size_t fired = listener.events.size();
        settle(platform);
        QCOMPARE(listener.events.size(), fired);
    }

    void destructionStopsTimers()
    {
        CountingListener listener;
        {
            MyPlatform platform;
            platform.registerTimer(&listener, 1, nullptr, false);
        }
        MyPlatform other;
        settle(other);
        QVERIFY(listener.events.empty());
    }

    void unknownTimerIdIsLogged()
    {
        CapturingPlatform platform;
        const int foreign = platform.startTimer(1);
        QTRY_VERIFY(!platform.lines.empty());
        platform.killTimer(foreign);
        QCOMPARE(platform.lines[0].first, 1);
        QCOMPARE(QString::fromStdString(platform.lines[0].second),
                 QStringLiteral("[%1] [ERROR][MyPlatform::timerEvent] Unknown timer ID %2\n")
                     .arg(QString::fromStdString(platform.logTag()))
                     .arg(foreign));
    }

    void logFormatsWholeMessageBehindTag()
    {
        CapturingPlatform platform;
        const std::string longText(500, 'x');
        platform.log(2, "%s|%d", longText.c_str(), 42);
        platform.log(3, "plain");
        QCOMPARE(platform.lines.size(), size_t(2));
        QCOMPARE(platform.lines[0].first, 2);
        QCOMPARE(platform.lines[0].second, "[" + platform.logTag() + "] " + longText + "|42");
        QCOMPARE(platform.lines[1].second, "[" + platform.logTag() + "] plain");
    }

    void writeLogPrintsLevelName_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("info") << 0 << QByteArray("[info]\t text\n");
        QTest::newRow("debug") << 1 << QByteArray("[debug]\t text\n");
        QTest::newRow("warn") << 2 << QByteArray("[warn]\t text\n");
        QTest::newRow("error") << 3 << QByteArray("[error]\t text\n");
        QTest::newRow("unknown") << 7 << QByteArray("[]\t text\n");
    }

    void writeLogPrintsLevelName()
    {
        QFETCH(int, level);
        QFETCH(QByteArray, expected);
        MyPlatform platform;
        QCOMPARE(printedBy([&] { platform.writeLog(level, "text"); }), expected);
    }

    void identityTexts()
    {
        MyPlatform first;
        MyPlatform second;
        QVERIFY(first.logTag() != second.logTag());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]+$"))
                    .match(QString::fromStdString(first.logTag()))
                    .hasMatch());
        const QString uuid = QString::fromStdString(first.generateUuid());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}$"))
                     .match(uuid)
                     .hasMatch(),
                 qPrintable(uuid));
        QVERIFY(first.generateUuid() != first.generateUuid());
        const QString now = QString::fromStdString(first.getCurrentTime());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                     .match(now)
                     .hasMatch(),
                 qPrintable(now));
        QCOMPARE(first.getOsName(), std::string("Windows"));
        const int64_t before = first.getElapsedTimeMs();
        QTRY_VERIFY(first.getElapsedTimeMs() > before);
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_Platform.moc"
