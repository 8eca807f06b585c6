#include "CapturingLogSink.h"
#include "ServerTestRegistry.h"
#include "TVKDesktop.h"
#include "TVKMouseGrabber.h"
#include "platform/ScreenSource.h"
#include "platform/fake/FakeCursorSource.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <mutex>

namespace {

using State = platform::FakeCursorSource::State;

// A colour shape of the given size whose pixels are opaque red.
platform::CursorBitmaps colourShape(quint32 handle, QSize size, QPoint hotSpot)
{
    platform::CursorBitmaps shape;
    shape.handle = handle;
    shape.hotSpotX = hotSpot.x();
    shape.hotSpotY = hotSpot.y();
    shape.colour = QImage(size, QImage::Format_ARGB32);
    shape.colour.fill(qRgba(255, 0, 0, 255));
    shape.mask = QImage(size, QImage::Format_RGB888);
    shape.mask.fill(Qt::black);
    return shape;
}

// A monochrome shape: AND mask above XOR mask, 8 x 8 each.
platform::CursorBitmaps monochromeShape(quint32 handle)
{
    platform::CursorBitmaps shape;
    shape.handle = handle;
    shape.mask = QImage(8, 16, QImage::Format_RGB32);
    shape.mask.fill(Qt::white);
    return shape;
}

struct Report
{
    QPoint at;
    TVKCursor cursor;
};

// A worker sampling a fake pointer in the test's thread, one sample per call.
struct Sampler
{
    explicit Sampler(bool *onInputDesktop = nullptr)
        : state(std::make_shared<State>()), reports(),
          worker(TVKCursorSampling{[s = state] { return std::make_unique<platform::FakeCursorSource>(s); },
                                   [onInputDesktop] { return !onInputDesktop || *onInputDesktop; }}),
          resets(&worker, &TVKMouseGrabberWorker::sgResetMouseCursors)
    {
        QObject::connect(&worker, &TVKMouseGrabberWorker::sgMouseChanged,
                         [this](int x, int y, const TVKCursor &cursor) {
                             reports.append({QPoint(x, y), cursor});
                         });
        worker.mpInit();
    }
    // One sample; the reports it gave.
    QList<Report> sample()
    {
        reports.clear();
        QMetaObject::invokeMethod(&worker, "mpOnTimeout", Qt::DirectConnection);
        return reports;
    }

    std::shared_ptr<State> state;
    // Before the worker, whose end still reports.
    QList<Report> reports;
    TVKMouseGrabberWorker worker;
    QSignalSpy resets;
};

} // namespace

// Receives the worker's reports across threads, as the sharing server does.
// A fake pointer that says when it goes; the worker's desktop holds it until the worker's end.
class NotingCursorSource : public platform::FakeCursorSource
{
public:
    NotingCursorSource(std::shared_ptr<State> state, std::function<void()> gone)
        : FakeCursorSource(std::move(state)), mvGone(std::move(gone))
    {
    }
    ~NotingCursorSource() override { mvGone(); }

private:
    std::function<void()> mvGone;
};

class CursorReceiver : public QObject
{
    Q_OBJECT
public slots:
    void mpOnMouseChanged(int x, int y, TVKCursor cursor) { reports.append({QPoint(x, y), cursor}); }
    void mpOnResetMouseCursors() { ++resets; }

public:
    QList<Report> reports;
    int resets = 0;
};

class TestCursor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<TVKCursor>("TVKCursor"); }

    void reportsChangesOnly()
    {
        Sampler sampler;
        sampler.state->setShape(colourShape(7, QSize(16, 16), QPoint(3, 4)));
        sampler.state->setPosition(10, 20);

        // The first sample is reported although nothing moved; an unchanged pointer is not.
        QList<Report> reports = sampler.sample();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].at, QPoint(10, 20));
        QVERIFY(reports[0].cursor.mvVisible);
        QCOMPARE(reports[0].cursor.mvHandle, 7u);
        QVERIFY(sampler.sample().isEmpty());

        sampler.state->setPosition(11, 20);
        QCOMPARE(sampler.sample().size(), 1);

        // Hidden: one empty record, then silence while it stays hidden.
        sampler.state->setShape(platform::CursorBitmaps());
        reports = sampler.sample();
        QCOMPARE(reports.size(), 1);
        QVERIFY(!reports[0].cursor.mvVisible);
        QCOMPARE(reports[0].cursor.mvHandle, 0u);
        QVERIFY(reports[0].cursor.mvColorImage.isNull());
        QVERIFY(sampler.sample().isEmpty());

        // A forced report repeats the unchanged pointer once.
        sampler.worker.mpSendMousePosition();
        QCOMPARE(sampler.sample().size(), 1);
        QVERIFY(sampler.sample().isEmpty());

        // An unreadable pointer ends the sample without a report and clears the force.
        sampler.state->setReadable(false);
        sampler.worker.mpSendMousePosition();
        QVERIFY(sampler.sample().isEmpty());
        sampler.state->setReadable(true);
        QVERIFY(sampler.sample().isEmpty());
        QCOMPARE(sampler.state->bitmapReads(), 1);
    }

    void transformationAndCache()
    {
        Sampler sampler;
        sampler.state->setShape(colourShape(5, QSize(32, 32), QPoint(9, 15)));
        sampler.state->setPosition(301, 151);
        QCOMPARE(sampler.sample().size(), 1);

        // The stored values again change nothing.
        sampler.worker.mpSetTransformation(0, 0, 1.0f, 1.0f);
        QVERIFY(sampler.sample().isEmpty());

        // Only the offset: one forced report at the new position, the cache stays.
        sampler.worker.mpSetTransformation(100, 50, 1.0f, 1.0f);
        QList<Report> reports = sampler.sample();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].at, QPoint(201, 101));
        QCOMPARE(sampler.resets.size(), 0);
        QCOMPARE(sampler.state->bitmapReads(), 1);

        // Either factor changing empties the cache: the shape is read and scaled again.
        struct Step
        {
            float scaleX;
            float scaleY;
            QPoint at;
            QSize size;
            QPoint hotSpot;
        };
        const QList<Step> steps{{0.5f, 1.0f, QPoint(100, 101), QSize(16, 32), QPoint(4, 15)},
                                {0.5f, 0.5f, QPoint(100, 50), QSize(16, 16), QPoint(4, 7)}};
        for (const Step &step : steps) {
            sampler.worker.mpSetTransformation(100, 50, step.scaleX, step.scaleY);
            reports = sampler.sample();
            QCOMPARE(reports.size(), 1);
            QCOMPARE(reports[0].at, step.at);
            QCOMPARE(reports[0].cursor.mvColorImage.size(), step.size);
            QCOMPARE(reports[0].cursor.mvAndMask.size(), step.size);
            QCOMPARE(QPoint(reports[0].cursor.mvHotSpotX, reports[0].cursor.mvHotSpotY), step.hotSpot);
        }
        QCOMPARE(sampler.resets.size(), 2);
        QCOMPARE(sampler.state->bitmapReads(), 3);
    }

    void imageFormats()
    {
        Sampler sampler;
        sampler.state->setShape(colourShape(1, QSize(8, 8), QPoint()));
        QList<Report> reports = sampler.sample();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].cursor.mvColorImage.format(), QImage::Format_RGB888);
        QCOMPARE(reports[0].cursor.mvColorImage.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(reports[0].cursor.mvAndMask.format(), QImage::Format_RGB888);
        QVERIFY(reports[0].cursor.mvXorMask.isNull());

        // A monochrome XOR mask has no alpha: it goes out as ARGB32 with every alpha 0.
        sampler.state->setShape(monochromeShape(2));
        reports = sampler.sample();
        QCOMPARE(reports.size(), 1);
        const QImage &xorMask = reports[0].cursor.mvXorMask;
        QCOMPARE(xorMask.format(), QImage::Format_ARGB32);
        QCOMPARE(xorMask.size(), QSize(8, 8));
        QCOMPARE(xorMask.pixel(3, 3), qRgba(255, 255, 255, 0));
        QCOMPARE(reports[0].cursor.mvAndMask.format(), QImage::Format_RGB888);
    }

    void unreadableShapeIsCachedHidden()
    {
        Sampler sampler;
        auto shape = colourShape(9, QSize(8, 8), QPoint());
        shape.colour = QImage();
        shape.mask = QImage();
        sampler.state->setShape(shape);
        // The shape's record stays empty, so there is nothing to show for the handle.
        TVKCursor cursor;
        QList<Report> reports = sampler.sample();
        QVERIFY(sampler.worker.mfGetCachedCursor(9, &cursor));
        QVERIFY(cursor.mvColorImage.isNull());
        QCOMPARE(reports.size(), 1);
        QVERIFY(!sampler.worker.mfGetCachedCursor(10, &cursor));
    }

    void desktopLossGivesOneHiddenReport()
    {
        bool onInputDesktop = true;
        Sampler sampler(&onInputDesktop);
        sampler.state->setShape(colourShape(3, QSize(8, 8), QPoint()));
        sampler.state->setPosition(500, 400);
        sampler.worker.mpSetTransformation(100, 50, 0.5f, 0.5f);
        QCOMPARE(sampler.sample().size(), 1);

        onInputDesktop = false;
        const QList<Report> reports = sampler.sample();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].at, QPoint(-50, -25));
        QVERIFY(!reports[0].cursor.mvVisible);
        QVERIFY(sampler.sample().isEmpty());

        onInputDesktop = true;
        QCOMPARE(sampler.sample().size(), 1);
    }

    void readsOnAnotherSamplersCache()
    {
        auto state = std::make_shared<State>();
        state->setShape(colourShape(4, QSize(20, 10), QPoint(10, 4)));
        state->setPosition(7, 8);
        TVKDesktop desktop(nullptr, std::make_unique<platform::FakeCursorSource>(state));
        TVKCursorCache cache;
        int x = 0;
        int y = 0;
        quint32 handle = 0;
        bool visible = false;
        QVERIFY(TVKMouseGrabberWorker::mfReadCursor(&desktop, cache, 0.5f, 2.0f, &x, &y, &handle, &visible));
        QCOMPARE(QPoint(x, y), QPoint(7, 8));
        QCOMPARE(handle, 4u);
        QVERIFY(visible);
        TVKCursor cursor;
        QVERIFY(TVKMouseGrabberWorker::mfGetCachedCursor(cache, 4, &cursor));
        QCOMPARE(cursor.mvColorImage.size(), QSize(10, 20));
        QCOMPARE(QPoint(cursor.mvHotSpotX, cursor.mvHotSpotY), QPoint(5, 8));
        QVERIFY(TVKMouseGrabberWorker::mfReadCursor(&desktop, cache, 0.5f, 2.0f, &x, &y, &handle, &visible));
        QCOMPARE(state->bitmapReads(), 1);
    }

    void samplesInItsThread()
    {
        CursorReceiver receiver;
        auto state = std::make_shared<State>();
        state->setShape(colourShape(6, QSize(8, 8), QPoint()));
        state->setPosition(40, 30);
        {
            TVKMouseGrabber grabber(
                &receiver, TVKCursorSampling{
                               [state] { return std::make_unique<platform::FakeCursorSource>(state); }, {}});
            grabber.mpSetTransformation(20, 10, 0.5f, 0.5f);
            grabber.mpStart();
            QVERIFY(grabber.mpIsRunning());
            QTRY_COMPARE(receiver.reports.size(), 1);
            QCOMPARE(receiver.reports[0].at, QPoint(10, 10));
            QCOMPARE(receiver.resets, 1);
            state->setPosition(60, 30);
            QTRY_COMPARE(receiver.reports.size(), 2);
            grabber.mpStop();
            QVERIFY(!grabber.mpIsRunning());
        }
        // The worker's end reports the pointer gone at the transformed origin.
        QTRY_COMPARE(receiver.reports.size(), 3);
        QCOMPARE(receiver.reports.last().at, QPoint(-10, -5));
        QVERIFY(!receiver.reports.last().cursor.mvVisible);
    }

    // The worker goes in its own thread while that thread still runs; the thread object is left to
    // this thread's event loop.
    void grabberDeletesItsWorkerBeforeItsThreadEnds()
    {
        CapturingLogSink *log = CapturingLogSink::attach(0);
        CursorReceiver receiver;
        auto state = std::make_shared<State>();
        state->setShape(colourShape(11, QSize(8, 8), QPoint()));
        std::mutex lock;
        QStringList order;
        QPointer<QThread> thread;
        const auto note = [&lock, &order, &thread](const QString &what) {
            std::lock_guard<std::mutex> locker(lock);
            order << what + (QThread::currentThread() == thread.data() ? QStringLiteral(" there")
                                                                       : QStringLiteral(" here"));
        };
        auto grabber = std::make_unique<TVKMouseGrabber>(
            &receiver, TVKCursorSampling{[&] {
                                             {
                                                 std::lock_guard<std::mutex> locker(lock);
                                                 thread = QThread::currentThread();
                                             }
                                             return std::make_unique<NotingCursorSource>(
                                                 state, [&] { note(QStringLiteral("worker gone")); });
                                         },
                                         {}});
        QTRY_VERIFY([&] {
            std::lock_guard<std::mutex> locker(lock);
            return !thread.isNull();
        }());
        QVERIFY(thread != QThread::currentThread());
        QObject::connect(
            thread, &QThread::finished, thread, [&] { note(QStringLiteral("thread finished")); },
            Qt::DirectConnection);
        grabber->mpStart();
        grabber.reset();
        {
            std::lock_guard<std::mutex> locker(lock);
            QCOMPARE(order, (QStringList{"worker gone there", "thread finished there"}));
        }
        QVERIFY(thread);
        QVERIFY(thread->isFinished());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!thread);
        // The worker's goodbye still reached the receiver.
        QVERIFY(!receiver.reports.isEmpty());
        QVERIFY(!receiver.reports.last().cursor.mvVisible);
        const QStringList lines = log->messages().filter(QStringLiteral("MouseGrabber"));
        log->detach();
        QCOMPARE(lines, (QStringList{QStringLiteral("[TVKMouseGrabber::mpStart] Starting mouse grabber."),
                                     QStringLiteral("[TVKMouseGrabber::~TVKMouseGrabber] Begin"),
                                     QStringLiteral("[TVKMouseGrabber::mpStop] Stopping mouse grabber."),
                                     QStringLiteral("[TVKMouseGrabberWorker::~TVKMouseGrabberWorker] Begin"),
                                     QStringLiteral("[TVKMouseGrabberWorker::~TVKMouseGrabberWorker] End"),
                                     QStringLiteral("[TVKMouseGrabber::~TVKMouseGrabber] End")}));
    }
};

SERVER_TEST(TestCursor, "cursor")
#include "tst_Cursor.moc"
