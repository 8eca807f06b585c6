#include "ApplicationLoader.h"
#include "CapturingLogSink.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class ApplicationLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    // The program's own file, found from the pool thread.
    void ownProgramOpensAtOnce()
    {
        ApplicationLoader::loadCurrentApplication();
        QTRY_VERIFY(
            mvSink->contains(QStringLiteral("[ApplicationLoader::blockingLoad] loop finished succesfully "
                                            "after 1 tries")));
        QVERIFY(
            mvSink->contains(QStringLiteral("[ApplicationLoader::blockingLoad] loop CreateFile() started")));
    }

    void fileThatComesBack()
    {
        TempDir dir;
        const QString path = dir.file(QStringLiteral("Lumicaster_for_Windows.exe"));
        QTimer::singleShot(1200,
                           [&dir] { dir.write(QStringLiteral("Lumicaster_for_Windows.exe"), "program"); });
        ApplicationLoader::loadApplication(path);
        QTRY_VERIFY_WITH_TIMEOUT(mvSink->contains(QStringLiteral("loop finished succesfully after ")), 5000);
        const QString line = mvSink->messages().filter(QStringLiteral("loop finished")).constFirst();
        const int tries = line.section(' ', -2, -2).toInt();
        QVERIFY2(tries >= 3 && tries <= 5, qPrintable(line));
    }

    void fileThatStaysAway()
    {
        TempDir dir;
        QElapsedTimer timer;
        timer.start();
        ApplicationLoader::blockingLoad(dir.file(QStringLiteral("Lumicaster_for_Windows.exe")));
        const qint64 spent = timer.elapsed();
        QTRY_VERIFY(mvSink->contains(QStringLiteral("loop finished unsuccesfully after ")));
        const QString line = mvSink->messages().filter(QStringLiteral("loop finished")).constFirst();
        const int tries = line.section(' ', -2, -2).toInt();
        qInfo("%s, in %lld ms", qPrintable(line), spent);
        // A try every half second at most: fewer when the machine is slow, never more.
        QVERIFY2(tries >= 2 && tries <= 21, qPrintable(line));
        QVERIFY(spent >= 10000 && spent < 60000);
    }

    void noPath()
    {
        ApplicationLoader::blockingLoad(QString());
        QTRY_VERIFY(
            mvSink->contains(QStringLiteral("[ApplicationLoader::blockingLoad] Can't get module name")));
    }

private:
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(ApplicationLoaderTest)
#include "tst_ApplicationLoader.moc"
