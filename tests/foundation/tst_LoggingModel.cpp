/*
 * Tests the shared logging model: which messages it passes on, how its minimum level follows the
 * attached sinks, how sinks come and go, and how type words and Qt messages turn into log types.
 * The model is one object for the whole process, so a sink left by one test would disturb the
 * next; the cleanup after each test and data row prevents that. Where the content of a message
 * matters, the test logs through the model and reads back what a capturing sink received.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

// A sink that only records its lifecycle, for the attach/remove cases.
class LevelSink : public ICLoggerObserver
{
    Q_OBJECT
public:
    // The name given to the base class is the one the own-thread test finds again as the name of
    // the sink's thread.
    explicit LevelSink(int level, bool *deleted = nullptr)
        : ICLoggerObserver(level, QStringLiteral("LevelSink")), mvDeleted(deleted)
    {
    }
    // Reports the deletion through the test's flag, since the sink itself can no longer be asked.
    ~LevelSink() override
    {
        if (mvDeleted)
            *mvDeleted = true;
    }
    void mpInitialize() override { ++initialized; }
    void mpLogEvent(const ICLoggerItem &) override {}
    void mpFinalize() override { ++finalized; }
    // Written in the sink's thread and polled by the test's.
    QAtomicInt initialized = 0;
    QAtomicInt finalized = 0;

private:
    // May be null. The flag belongs to the test and has to outlive the sink.
    bool *mvDeleted;
};

class TestLoggingModel : public QObject
{
    Q_OBJECT
    ICLoggerModel *model() { return ICLoggerModel::mpGetInstance(); }

private slots:
    // Null stands for all observers. The tests rely on this: one row of minimumLevel ends with
    // sinks at 4 and 3 still attached, yet the next expects a minimum of 4 after its first step.
    void cleanup() { model()->mpRemoveObserver(nullptr); }

    void noObserverBuildsOnlyFatalAndStatus()
    {
        // The spy listens to the signal without being an observer, so the model still counts as
        // having none.
        QSignalSpy spy(model(), &ICLoggerModel::mpSignalLogItem);
        // Types 0 to 4 lie below the minimum of 5 that holds without sinks. Type 5 reaches it, and
        // -1 is passed on regardless of the level.
        for (int type = 0; type <= 4; ++type)
            model()->mpLog(type, QStringLiteral("dropped"));
        QCOMPARE(spy.count(), 0);
        model()->mpLog(5, QStringLiteral("fatal"));
        model()->mpLog(-1, QStringLiteral("status"));
        QCOMPARE(spy.count(), 2);
    }

    void minimumLevel_data()
    {
        // Each step: "a<level>" attaches a new sink, "r<i>" removes sink i, "s<i>=<level>" sets its level.
        QTest::addColumn<QStringList>("steps");
        // The entry at index i is the minimum expected after step i, so both lists of a row need
        // the same length.
        QTest::addColumn<QList<int>>("minimums");
        QTest::newRow("attach lowers, remove restores") << QStringList{"a2", "r0"} << QList<int>{2, 5};
        QTest::newRow("raise the lowest sink") << QStringList{"a4", "a2", "s1=3"} << QList<int>{4, 2, 3};
        QTest::newRow("raise a sink that is not the lowest")
            << QStringList{"a4", "a2", "s0=5"} << QList<int>{4, 2, 2};
        // After 4 and 2, raising sink 1 to 5 must make the model look at all sinks again: the
        // answer is the 4 of sink 0, not the 5 just set.
        QTest::newRow("raise above all others") << QStringList{"a4", "a2", "s1=5"} << QList<int>{4, 2, 4};
        QTest::newRow("lower below the minimum") << QStringList{"a3", "s0=1"} << QList<int>{3, 1};
        QTest::newRow("remove the higher sink") << QStringList{"a1", "a3", "r1"} << QList<int>{1, 1, 1};
    }

    void minimumLevel()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, minimums);
        QList<ICLoggerObserver *> sinks;
        for (int i = 0; i < steps.size(); ++i) {
            const QString step = steps[i];
            if (step.startsWith('a')) {
                sinks << new LevelSink(step.mid(1).toInt());
                model()->mpAddObserver(sinks.last(), false);
            } else if (step.startsWith('r')) {
                // The pointer stays in the list, so later indexes still count in attach order. No
                // row uses a sink again after removing it.
                model()->mpRemoveObserver(sinks[step.mid(1).toInt()]);
            } else {
                // "s1=3" gives the parts 1 and 3, the sink's index and its new level.
                const QStringList parts = step.mid(1).split('=');
                sinks[parts[0].toInt()]->mpSetLevel(parts[1].toInt());
            }
            QCOMPARE(model()->mpGetMinimumLevel(), minimums[i]);
        }
    }

    void attachTwiceKeepsOneEntryAndConnection()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        // The sink is already attached at this point. A second connection would deliver the
        // message below twice.
        model()->mpAddObserver(sink, false);
        model()->mpLog(2, QStringLiteral("once"));
        QCOMPARE(sink->messages(), QStringList{"once"});
    }

    void removingUnknownObserverChangesNothing()
    {
        bool deleted = false;
        // Lives on the stack, so the model must not delete it. Its level 0 is below the 3 of the
        // attached sink and would show in the minimum if it were counted.
        LevelSink stranger(0, &deleted);
        CapturingLogSink::attach(3);
        model()->mpRemoveObserver(&stranger);
        QVERIFY(!deleted);
        QVERIFY(model()->mpHasObservers());
        QCOMPARE(model()->mpGetMinimumLevel(), 3);
    }

    void ownThreadSinkIsInitialisedFinalisedAndDeleted()
    {
        bool deleted = false;
        auto *sink = new LevelSink(0, &deleted);
        model()->mpAddObserver(sink, true);
        // The sink is initialised in its own thread, possibly after the call has returned, hence
        // the polling.
        QTRY_COMPARE(sink->initialized.loadAcquire(), 1);
        QCOMPARE(sink->mpGetThread()->objectName(), QStringLiteral("LevelSink"));
        model()->mpRemoveObserver(sink);
        // Checked without waiting: the removal may return only once the sink is deleted. The sink
        // must not be touched from here on.
        QVERIFY(deleted);
        QVERIFY(!model()->mpHasObservers());
    }

    void itemCarriesThreadAndTime()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        QThread named;
        named.setObjectName(QStringLiteral("Worker"));
        QObject worker;
        worker.moveToThread(&named);
        named.start();
        // The call runs in the thread of its context object and the blocking connection waits for
        // it, so the item is logged before the thread is told to quit.
        QMetaObject::invokeMethod(
            &worker, [] { ICLoggerModel::mpGetInstance()->mpLog(3, QStringLiteral("from worker"), 7); },
            Qt::BlockingQueuedConnection);
        named.quit();
        // A QThread must have finished before it is destroyed at the end of the function.
        named.wait();
        QThread anonymous;
        QObject other;
        other.moveToThread(&anonymous);
        anonymous.start();
        QMetaObject::invokeMethod(
            &other, [] { ICLoggerModel::mpGetInstance()->mpLog(2, QStringLiteral("anonymous")); },
            Qt::BlockingQueuedConnection);
        anonymous.quit();
        anonymous.wait();

        const QList<ICLoggerItem> items = sink->items();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].mpGetThreadName(), QStringLiteral("Worker"));
        QCOMPARE(items[0].mpGetClassId(), qint64(7));
        QCOMPARE(items[0].mpGetType(), 3);
        QVERIFY(items[0].mpGetThreadId() > 0);
        QVERIFY(items[0].mpGetTime().isValid());
        // A thread without a name gives an empty string, not a made-up name.
        QCOMPARE(items[1].mpGetThreadName(), QString());
    }

    void defaultItem()
    {
        ICLoggerItem item;
        QCOMPARE(item.mpGetType(), -1);
        QCOMPARE(item.mpGetThreadId(), qint64(0));
        QVERIFY(!item.mpGetTime().isValid());
    }

    void typeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("type");
        QTest::newRow("status") << "status" << -1;
        QTest::newRow("capital WARN") << "WARN" << 3;
        QTest::newRow("Diag") << "Diag" << 1;
        QTest::newRow("fatal") << "fatal" << 5;
        // A word that is not known falls back to 4, error.
        QTest::newRow("unknown word") << "verbose" << 4;
    }

    void typeWords()
    {
        QFETCH(QString, word);
        QFETCH(int, type);
        QCOMPARE(ICLoggerModel::mpTypeFromString(word), type);
        // "verbose" cannot make the round trip, as it becomes 4 and comes back as "error". Case is
        // lost too: WARN comes back as warn.
        if (word != "verbose")
            QCOMPARE(ICLoggerModel::mpTypeToString(type), word.toLower());
    }

    void typeToStringOutOfRange()
    {
        // Types run from -1 to 5. Values beyond either end give the same fallback as an unknown
        // word.
        QCOMPARE(ICLoggerModel::mpTypeToString(9), QStringLiteral("error"));
        QCOMPARE(ICLoggerModel::mpTypeToString(-2), QStringLiteral("error"));
    }

    void qtMessages_data()
    {
        QTest::addColumn<int>("qtType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("logType"); // -2: not logged
        QTest::newRow("debug") << int(QtDebugMsg) << "hello" << 0;
        QTest::newRow("warning") << int(QtWarningMsg) << "careful" << 3;
        // Critical becomes 5, the fatal type, and not 4.
        QTest::newRow("critical") << int(QtCriticalMsg) << "broken" << 5;
        QTest::newRow("info dropped") << int(QtInfoMsg) << "fyi" << -2;
        // Dropped because of its text; as a plain warning it would be logged as type 3.
        QTest::newRow("shader link dropped") << int(QtWarningMsg) << "QGLShader::link: failed" << -2;
        // The %1 belongs to the text and must survive the building of the prefix. A later arg()
        // call on a string that already held the text would replace it.
        QTest::newRow("placeholder kept") << int(QtWarningMsg) << "100%1 done" << 3;
    }

    void qtMessages()
    {
        QFETCH(int, qtType);
        QFETCH(QString, text);
        QFETCH(int, logType);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        QMessageLogContext context("file.cpp", 42, "void f()", "default");
        // Called directly and not through qWarning, so that type, file and line are the test's own
        // and the installed handler plays no part.
        gfQtMessageHandler(QtMsgType(qtType), context, text);
        if (logType == -2) {
            QVERIFY(sink->items().isEmpty());
            return;
        }
        QCOMPARE(sink->items().size(), 1);
        QCOMPARE(sink->items()[0].mpGetType(), logType);
        QCOMPARE(sink->messages()[0], QStringLiteral("[Qt] [file.cpp:42, void f()] ") + text);
    }
};

QTEST_GUILESS_MAIN(TestLoggingModel)
#include "tst_LoggingModel.moc"
