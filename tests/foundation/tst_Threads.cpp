/*
 * Tests the thread, mutex and time helpers. A thread deleted while running must log one error, and
 * one that never ran or has ended must log nothing. The mutex is checked for nesting within one
 * thread and for exclusion between four. Timestamps are read directly and through a proxy, and the
 * timer period is checked as a plain calculation on given limits.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKMutex.h"
#include "TVKThread.h"
#include "TVKTimestampProvider.h"
#include "platform/TimerResolution.h"

#include <QTest>

class TestThreads : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void deletingStoppedThreadLogsNothing()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        delete new TVKThread(QStringLiteral("never started"));
        auto *finished = new TVKThread(QStringLiteral("finished"));
        finished->start();
        finished->quit();
        // quit only asks the event loop to end. The thread must really be over before the delete,
        // or the destructor would find it running.
        QVERIFY(finished->wait(5000));
        delete finished;
        QVERIFY(sink->items().isEmpty());
    }

    void deletingRunningThreadLogsError()
    {
        // QThread refuses to be destroyed while running, so the sink that receives our warning
        // (it runs inside the log call) stops the thread before QThread's own destructor runs.
        struct StoppingSink : CapturingLogSink
        {
            // Must be set before the first log event, because mpLogEvent uses it to stop the
            // thread.
            QThread *thread = nullptr;
            void mpLogEvent(const ICLoggerItem &item) override
            {
                CapturingLogSink::mpLogEvent(item);
                thread->quit();
                thread->wait();
            }
        };
        auto *sink = new StoppingSink;
        ICLoggerModel::mpGetInstance()->mpAddObserver(sink, false);
        auto *thread = new TVKThread(QStringLiteral("busy"));
        sink->thread = thread;
        thread->start();
        QTRY_VERIFY(thread->isRunning());
        delete thread;
        QCOMPARE(sink->items().size(), 1);
        QCOMPARE(sink->items()[0].mpGetType(), 4);
        QCOMPARE(
            sink->messages()[0],
            QStringLiteral("[TVKThread::~TVKThread] Thread <<busy>> is deleted while it is still running!"));
    }

    void recursiveMutexNestsAndExcludes()
    {
        TVKMutex mutex;
        {
            TVKMutexLocker outer(&mutex);
            // Same thread, same mutex: one that isn't recursive would block here forever.
            TVKMutexLocker inner(&mutex);
        }
        // Unsynchronised increments stay exact only when the lock really excludes.
        int counter = 0;
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([&] {
                for (int i = 0; i < 10000; ++i) {
                    TVKMutexLocker lock(&mutex);
                    TVKMutexLocker again(&mutex);
                    ++counter;
                }
            });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            // The threads use mutex and counter by reference, so they have to end before these
            // leave scope.
            QVERIFY(t->wait(10000));
            delete t;
        }
        // Read under the lock: QThread::wait's own hand-over is invisible to ThreadSanitizer.
        TVKMutexLocker lock(&mutex);
        // 4 threads times 10000 rounds; a lost update would leave less.
        QCOMPARE(counter, 40000);
    }

    void timestampProviders()
    {
        TVKTimestampProxy empty(nullptr);
        QCOMPARE(empty.mpGetTimestamp(), 0u);
        QCOMPARE(empty.mpGetTimestamp(), 0u);

        TVKTimerTimestampProvider timer;
        QVERIFY(timer.mpGetTimestamp() < 1000u);
        quint32 last = timer.mpGetTimestamp();
        for (int i = 0; i < 1000; ++i) {
            const quint32 now = timer.mpGetTimestamp();
            // Equal readings are fine, as the loop can run faster than the clock ticks.
            QVERIFY(now >= last);
            last = now;
        }
        TVKTimestampProxy proxy(&timer);
        QTest::qWait(5);
        // The proxy reads the same timer, so it can't be behind the last direct reading.
        QVERIFY(proxy.mpGetTimestamp() >= last);
    }

    void timerPeriod_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<unsigned>("minimum");
        QTest::addColumn<unsigned>("maximum");
        QTest::addColumn<unsigned>("period");
        // Without a valid answer the limits 5 and 100 are ignored and the period is 1.
        QTest::newRow("no answer") << false << 5u << 100u << 1u;
        QTest::newRow("minimum 5") << true << 5u << 100u << 5u;
        QTest::newRow("minimum 0") << true << 0u << 100u << 1u;
        // The minimum 20 exceeds the maximum 10, and the maximum wins.
        QTest::newRow("limited by maximum") << true << 20u << 10u << 10u;
    }

    void timerPeriod()
    {
        QFETCH(bool, valid);
        QFETCH(unsigned, minimum);
        QFETCH(unsigned, maximum);
        QFETCH(unsigned, period);
        QCOMPARE(platform::timerPeriodFor({valid, minimum, maximum}), period);
    }
};

QTEST_GUILESS_MAIN(TestThreads)
#include "tst_Threads.moc"
