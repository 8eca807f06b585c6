/*
 * Runs the engine, and the platform's duplicator, screen reader and display list, against a real X
 * server and checks the pixels against a root window snapshot from xwd. Tests draw by creating a
 * ColourWindow on a connection of its own, then poll the shared BlockCollector or the engine's log
 * until the effect must have arrived. Only the registry is replaced by an in-memory store.
 * Snapshots are taken while the coloured window still exists, so both sides show the same screen.
 */
#include "EngineFixture.h"
#include "TempDir.h"
#include "XwdFile.h"

#include "platform/DesktopDuplication.h"
#include "platform/fake/FakeRegistryStore.h"

#include <QProcess>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A plain coloured window shown on the display until destroyed.
class ColourWindow
{
public:
    // Uses the display named by the DISPLAY variable, through a connection separate from the
    // engine's.
    ColourWindow(const QRect &rect, unsigned long pixel) : mvDisplay(XOpenDisplay(nullptr))
    {
        XSetWindowAttributes attributes{};
        // Keeps a window manager from moving or framing the window, so it appears exactly at the
        // given rectangle.
        attributes.override_redirect = True;
        attributes.background_pixel = pixel;
        mvWindow = XCreateWindow(mvDisplay, DefaultRootWindow(mvDisplay), rect.x(), rect.y(),
                                 unsigned(rect.width()), unsigned(rect.height()), 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(mvDisplay, mvWindow);
        // Waits until the server has handled the requests. The window is therefore mapped when the
        // constructor returns, and a test can go on to capture it.
        XSync(mvDisplay, False);
    }
    // Closing the connection also waits for the server, so the window is gone once the object's
    // scope ends.
    ~ColourWindow()
    {
        XDestroyWindow(mvDisplay, mvWindow);
        XCloseDisplay(mvDisplay);
    }

private:
    Display *mvDisplay;
    Window mvWindow;
};

bool isNoChange(const GrabixImageBlock &b)
{
    return b.left == -1 && b.top == -1 && b.right == -1 && b.bottom == -1;
}

} // namespace

// The engine on a real X server: damage-driven reads checked against xwd.
class EngineX11Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstFrameIsTheWholeScreen();
    void drawnRectangleArrivesAsOneBlock();
    void pausedEngineDeliversOnlyARefresh();
    void damageWaitTimesOutThenSeesTheDrawing();
    void readerTellsAStillAreaFromAChangedOne();
    void displaysComeFromTheMonitorList();

private:
    bool openAndStart();
    bool waitFor(const std::function<bool(const std::vector<DeliveredBlock> &)> &done);
    int loopTurns() const;
    bool waitForLoopTurns(int turns);

    std::unique_ptr<TempDir> mvDir;
    std::unique_ptr<EngineLogFolder> mvFolder;
    // Lives as long as the test object and is not emptied between tests.
    platform::FakeRegistryStore mvRegistry;
    std::unique_ptr<CGrabix> mvEngine;
    BlockCollector mvBlocks;
};

void EngineX11Test::init()
{
    // Back to the real platform first; the registry is then the only part exchanged, and it has to
    // be in place before the engine is made.
    GrabixResetPlatform();
    GrabixGetPlatform().registry = [this] { return &mvRegistry; };
    mvDir.reset(new TempDir);
    mvFolder.reset(new EngineLogFolder(mvDir->path()));
    mvEngine.reset(new CGrabix);
    mvBlocks.take();
}

// The engine ends before its log folder and the platform go. The last reset also drops the
// registry function, which holds a pointer to this test object.
void EngineX11Test::cleanup()
{
    mvEngine.reset();
    mvFolder.reset();
    mvDir.reset();
    GrabixResetPlatform();
}

bool EngineX11Test::openAndStart()
{
    mvEngine->SetRasterOp(GRABIX_SRCCOPY);
    // The screen must be chosen before its size is asked for, as that size is then passed to Open.
    mvEngine->SetScreenCapture(0);
    int width = 0, height = 0;
    mvEngine->GetWindowSize(&width, &height);
    mvEngine->SetRotation(0);
    mvEngine->SetRectDist(10000);
    mvEngine->SetMaxFPS(30);
    mvEngine->SetBitCount(4);
    mvEngine->SetSourceSizeFromWindow(0);
    const int opened = mvEngine->Open(&BlockCollector::callback, &mvBlocks, width, height);
    // Shows the end of the engine's log, as the return code alone says little about what the X
    // server lacked.
    if (opened != 0)
        qWarning().noquote() << "Open answered" << opened << "for" << width << "x" << height << "\n"
                             << mvFolder->text().right(3000);
    return opened == 0 && mvEngine->Start();
}

// The condition runs with the collector's lock held, so it must look only at the vector it is
// given and not lock the collector again. It is tried about every 10 ms for up to ten seconds.
bool EngineX11Test::waitFor(const std::function<bool(const std::vector<DeliveredBlock> &)> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        {
            std::lock_guard<std::mutex> locker(mvBlocks.lock);
            if (done(mvBlocks.blocks))
                return true;
        }
        QTest::qWait(10);
    }
    return false;
}

// How often the capture loop has begun a turn: a turn that begins after a frame was delivered shows
// that frame's turn is over.
int EngineX11Test::loopTurns() const
{
    // Counts a line in the engine's log. The text must match what the engine writes letter by
    // letter, or every wait for turns runs into its time limit.
    return mvFolder->text().count(QStringLiteral("CapFunc:Start capture process."));
}

// Counts from the moment of the call. Two turns are the useful number: the first start line shows
// a turn that began after the call, and the second shows that this turn has ended.
bool EngineX11Test::waitForLoopTurns(int turns)
{
    const int target = loopTurns() + turns;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (loopTurns() >= target)
            return true;
        QTest::qWait(10);
    }
    return false;
}

void EngineX11Test::firstFrameIsTheWholeScreen()
{
    // Created before the engine starts, so it must already be in the first frame.
    ColourWindow window(QRect(40, 30, 200, 100), 0x336699);
    QVERIFY(openAndStart());
    QVERIFY(waitFor([](const std::vector<DeliveredBlock> &b) { return b.size() >= 3; }));
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    const QImage screen = xwdRootSnapshot();
    QVERIFY(!screen.isNull());
    QCOMPARE(blocks[0].block.whole, static_cast<unsigned char>(1));
    QCOMPARE(blocks[0].pixels, screen);
    for (std::size_t i = 1; i < blocks.size(); ++i)
        QVERIFY(isNoChange(blocks[i].block));
}

void EngineX11Test::drawnRectangleArrivesAsOneBlock()
{
    QVERIFY(openAndStart());
    // The first whole frame has to be delivered before the window appears, or the window would be
    // part of it and cause no change.
    QVERIFY(waitFor([](const std::vector<DeliveredBlock> &b) { return b.size() >= 2; }));
    ColourWindow window(QRect(300, 200, 64, 48), 0xFF8000);
    QVERIFY(waitFor([](const std::vector<DeliveredBlock> &b) {
        return std::any_of(b.begin() + 1, b.end(),
                           [](const DeliveredBlock &d) { return !isNoChange(d.block); });
    }));
    // Whatever else the drawing caused has been delivered once the loop has turned twice more.
    QVERIFY(waitForLoopTurns(2));
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    std::vector<DeliveredBlock> changed;
    std::copy_if(blocks.begin() + 1, blocks.end(), std::back_inserter(changed),
                 [](const DeliveredBlock &d) { return !isNoChange(d.block); });
    QCOMPARE(int(changed.size()), 1);
    const GrabixImageBlock &b = changed[0].block;
    // The window covers 300 to 363 across and 200 to 247 down. One pixel more on each side gives
    // 299 to 364 and 199 to 248, which is 66 x 50.
    QCOMPARE(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)), QRect(299, 199, 66, 50));
    QCOMPARE(int(b.blockCount), 1);
    QCOMPARE(changed[0].pixels, xwdRootSnapshot().copy(299, 199, 66, 50));
}

void EngineX11Test::pausedEngineDeliversOnlyARefresh()
{
    QVERIFY(openAndStart());
    QVERIFY(waitFor([](const std::vector<DeliveredBlock> &b) { return !b.empty(); }));
    mvEngine->Pause();
    // A turn that begins after the pause sees it; the one in progress may still deliver.
    QVERIFY(waitForLoopTurns(2));
    mvBlocks.take();
    ColourWindow window(QRect(10, 10, 20, 20), 0x00FF00);
    // Two turns pass with the new window on screen, which gives the paused engine the chance to
    // deliver it wrongly.
    QVERIFY(waitForLoopTurns(2));
    QCOMPARE(mvBlocks.count(), 0);
    mvEngine->RefreshScreen();
    QVERIFY(waitFor([](const std::vector<DeliveredBlock> &b) { return !b.empty(); }));
    // Lets the loop go on after the refresh, so that a second block would be noticed.
    QVERIFY(waitForLoopTurns(2));
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    QCOMPARE(int(blocks.size()), 1);
    QCOMPARE(int(blocks[0].block.whole), 1);
    QCOMPARE(blocks[0].pixels, xwdRootSnapshot());
}

void EngineX11Test::damageWaitTimesOutThenSeesTheDrawing()
{
    auto duplicator = platform::createDesktopDuplicator();
    QVERIFY(duplicator);
    const QRect area(0, 0, 320, 240);
    QVERIFY(duplicator->initialize(area));
    std::vector<uchar> pixels(std::size_t(area.width() * area.height() * 4));
    using Result = platform::DesktopDuplicator::Result;
    // The first capture gives a frame at once, without waiting for anything to be drawn.
    QCOMPARE(duplicator->captureFrame(pixels.data(), 200), Result::Frame);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(duplicator->captureFrame(pixels.data(), 200), Result::Timeout);
    // Ten milliseconds less than the wait asked for, to allow for the coarseness of the timers.
    QVERIFY(timer.elapsed() >= 190);
    ColourWindow window(QRect(50, 60, 30, 20), 0x0000FF);
    QCOMPARE(duplicator->captureFrame(pixels.data(), 2000), Result::Frame);
    // The image uses the buffer without copying it, so pixels must outlive it.
    const QImage frame(pixels.data(), area.width(), area.height(), QImage::Format_RGB32);
    // The point 55, 65 lies inside the window, which starts at 50, 60 and is 30 x 20.
    QCOMPARE(frame.pixel(55, 65), qRgb(0, 0, 255));
    QCOMPARE(frame.copy(area).convertToFormat(QImage::Format_RGB32), xwdRootSnapshot().copy(area));
}

// Only a change within the area read last counts, and it counts until the area is read again.
void EngineX11Test::readerTellsAStillAreaFromAChangedOne()
{
    auto reader = platform::createScreenReader();
    QVERIFY(reader);
    const QRect area(0, 0, 320, 240);
    std::vector<uchar> pixels(std::size_t(area.width() * area.height() * 4));
    // Nothing has been read yet, so there is no earlier picture the area could be unchanged from.
    QVERIFY(!reader->areaUnchanged(area));
    QVERIFY(reader->readArea(area, pixels.data(), area.width() * 4));
    QVERIFY(reader->areaUnchanged(area));
    // One row taller is a different area from the one read last, so it cannot be called unchanged.
    QVERIFY(!reader->areaUnchanged(area.adjusted(0, 0, 0, 1)));
    {
        ColourWindow outside(QRect(400, 300, 30, 20), 0xFF0000);
        QVERIFY(reader->areaUnchanged(area));
    }
    // The outside window has been removed by now, and its disappearance does not count either.
    QVERIFY(reader->areaUnchanged(area));
    {
        // Reaches over the edge of the area: only 300 to 319 across and 230 to 239 down lie
        // inside, and that is enough.
        ColourWindow inside(QRect(300, 230, 30, 20), 0x0000FF);
        QVERIFY(!reader->areaUnchanged(area));
    }
    // The window is gone, but asking does not clear the change; only the next readArea does.
    QVERIFY(!reader->areaUnchanged(area));
    QVERIFY(reader->readArea(area, pixels.data(), area.width() * 4));
    QVERIFY(reader->areaUnchanged(area));
    const QImage frame(pixels.data(), area.width(), area.height(), QImage::Format_RGB32);
    QCOMPARE(frame.convertToFormat(QImage::Format_RGB32), xwdRootSnapshot().copy(area));
}

// Expects a server with a single 1280 x 1024 monitor at 32 bits per pixel. On any other setup
// these comparisons fail.
void EngineX11Test::displaysComeFromTheMonitorList()
{
    auto displays = platform::createDisplayDevices();
    QVERIFY(displays);
    std::vector<platform::DisplayDevice> list;
    QVERIFY(displays->list(&list));
    QCOMPARE(int(list.size()), 1);
    QCOMPARE(list[0].geometry, QRect(0, 0, 1280, 1024));
    QCOMPARE(list[0].bitsPerPixel, 32);
    int width = 0, height = 0;
    mvEngine->GetWindowSize(&width, &height);
    QCOMPARE(QSize(width, height), QSize(1280, 1024));
}

// No Qt GUI is needed even here, because the windows are made through Xlib directly.
QTEST_GUILESS_MAIN(EngineX11Test)
#include "tst_EngineX11.moc"
