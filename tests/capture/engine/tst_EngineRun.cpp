/*
 * Runs a CGrabix engine on its own thread over a FakeSession and compares the blocks that reach
 * the callback with the fake desktop's image. A test sets up the session and the engine, calls
 * openAndStart, changes the desktop while the engine runs, and polls the shared BlockCollector
 * until enough blocks or a change have arrived. Most tests then call Stop before they take the
 * blocks, so that the list they check is complete. The collector and the desktop are shared with
 * the engine's thread, so their contents are read under a lock while it runs. Tests that need
 * exact times use the session's clock, which they move by hand.
 */
#include "EngineFixture.h"
#include "TempDir.h"

#include <QTest>

namespace {

// A block without a change is told by its four edges, all -1. Its size and block count are not
// zero, so they cannot serve as the sign.
bool isNoChange(const GrabixImageBlock &b)
{
    return b.left == -1 && b.top == -1 && b.right == -1 && b.bottom == -1;
}

// The edges are inclusive: a whole 64 x 48 frame runs from 0, 0 to 63, 47. The frame must also
// come as the single block 1 of 1.
bool isWhole(const GrabixImageBlock &b, int width, int height)
{
    return b.whole && b.left == 0 && b.top == 0 && b.right == width - 1 && b.bottom == height - 1 &&
           b.blockNumber == 1 && b.blockCount == 1;
}

// The first block after the first frame that carries a change.
std::vector<DeliveredBlock>::const_iterator firstChange(const std::vector<DeliveredBlock> &blocks)
{
    // The first block is the whole first frame and would count as a change, so the search starts
    // behind it. The list must hold at least one block, or begin() + 1 is out of range. The result
    // is end() when nothing changed, and it points into the caller's vector, which must stay alive
    // and unaltered.
    return std::find_if(blocks.begin() + 1, blocks.end(),
                        [](const DeliveredBlock &d) { return !isNoChange(d.block); });
}

} // namespace

// The engine's own thread over a fake desktop: what reaches the callback, and when.
class EngineRunTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstFrameWholeThenNoChangeBlocks();
    void changedAreaArrivesAsOneWidenedBlock();
    void pauseDeliversNothingButRefreshDeliversOneWholeBlock();
    void rejectedBlockMakesTheNextFrameWhole();
    void failedOpenKeepsStartFromRunning_data();
    void failedOpenKeepsStartFromRunning();
    void secondDisplayIsReadFromItsOrigin();
    void duplicatorTimeoutFallsBackAndLostAccessReinitialises();
    void predictionCopiesTheChangedWindow_data();
    void predictionCopiesTheChangedWindow();
    void nv12BlocksCarryTheWholeFrame();
    void rotationDecidesTheSizes_data();
    void rotationDecidesTheSizes();
    void stillScreenIsNotReadAgainUntilItChanges_data();
    void stillScreenIsNotReadAgainUntilItChanges();
    void stillScreenIsReadAfreshOnceASecond_data();
    void stillScreenIsReadAfreshOnceASecond();
    void unreportedChangeArrivesWithinASecond_data();
    void unreportedChangeArrivesWithinASecond();
    void cursorMovedOverAStillScreenIsDelivered();

private:
    // Opens at the source size with a fast pace and starts.
    bool openAndStart(int width = 0, int height = 0);
    bool waitForBlocks(int count);
    bool waitForChange();
    int screenReads();
    // Starts on the test's clock over a screen that reports changes, read or duplicated, and waits
    // until its first frames are read.
    bool startOnAStillScreen(bool duplicate);
    // Moves the engine's clock and waits for a pass that starts after the move.
    bool advanceToNextPass(std::uint32_t ms);

    // The engine is declared after the log folder and the session and taken down before them in
    // cleanup, since it depends on both while it runs.
    std::unique_ptr<TempDir> mvDir;
    std::unique_ptr<EngineLogFolder> mvFolder;
    std::unique_ptr<FakeSession> mvSession;
    std::unique_ptr<CGrabix> mvEngine;
    // Filled from the engine's thread through the callback. It belongs to the test object and is
    // used again by each test, so init empties it.
    BlockCollector mvBlocks;
};

void EngineRunTest::init()
{
    mvDir.reset(new TempDir);
    mvFolder.reset(new EngineLogFolder(mvDir->path()));
    mvSession.reset(new FakeSession);
    mvEngine.reset(new CGrabix);
    mvBlocks.take();
    // A test that has blocks refused leaves its settings in the shared collector; zero makes sure
    // the next test starts with no refusals pending.
    mvBlocks.answerCount = 0;
}

void EngineRunTest::cleanup()
{
    // The engine goes first, because its thread reads the session's desktop and delivers into
    // mvBlocks until it ends. Taking the session away earlier would leave that thread without its
    // screen.
    mvEngine.reset();
    mvSession.reset();
    mvFolder.reset();
    mvDir.reset();
}

// A width and height of 0 leave the size to the engine, which then delivers the 64 x 48 of the
// source. Settings a test makes on the engine or the session must come before this call. False
// means that Open or Start failed, and Start is not tried after a failed Open.
bool EngineRunTest::openAndStart(int width, int height)
{
    mvEngine->SetMaxFPS(100);
    mvEngine->SetMaxFrameTime(20);
    if (mvEngine->Open(&BlockCollector::callback, &mvBlocks, width, height) != 0)
        return false;
    return mvEngine->Start();
}

// Polls for up to five seconds. The count covers what has arrived since the last take, and it is a
// minimum: more blocks may be there by the time the caller looks. The count is read once more at
// the end, so a block that lands right at the deadline still counts.
bool EngineRunTest::waitForBlocks(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (mvBlocks.count() < count && timer.elapsed() < 5000)
        QTest::qWait(5);
    return mvBlocks.count() >= count;
}

bool EngineRunTest::waitForChange()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        {
            // The engine's thread appends to this vector, which may move its elements while they
            // are being searched. The lock is held for the search only and released before the
            // wait, so that the callback can go on delivering.
            std::lock_guard<std::mutex> locker(mvBlocks.lock);
            // With more than one block there is something behind the first frame to search, and
            // begin() + 1 is within the list.
            if (mvBlocks.blocks.size() > 1 && firstChange(mvBlocks.blocks) != mvBlocks.blocks.cend())
                return true;
        }
        QTest::qWait(5);
    }
    return false;
}

// Tests compare two of these counts rather than rely on an absolute number, because the start
// alone may take more than one read. The engine's thread counts the reads, hence the lock.
int EngineRunTest::screenReads()
{
    std::lock_guard<std::mutex> locker(mvSession->desktop->lock);
    return mvSession->desktop->reads;
}

bool EngineRunTest::startOnAStillScreen(bool duplicate)
{
    using Result = platform::DesktopDuplicator::Result;
    mvSession->desktop->tellsUnchanged = true;
    mvSession->duplicate = duplicate;
    // One duplicated frame and then timeouts only. The script is long enough that the engine does
    // not reach its end while a test runs. Without duplication it plays no part.
    mvSession->duplication->script.assign(100000, Result::Timeout);
    mvSession->duplication->script.front() = Result::Frame;
    // From here engine time moves only through advance, so the tests can demand exact elapsed
    // values. It has to be set before the engine starts.
    mvSession->driveClock();
    // The first frame is read whole; the pass after a duplicated frame reads once more.
    return openAndStart() && waitForBlocks(4);
}

// A block counted just after the move may be followed by one from a pass that had already begun
// with the old time. With 7 blocks counted, the eighth may be such a block, so the wait is for 9.
// This relies on every pass delivering a block, also when nothing changed.
bool EngineRunTest::advanceToNextPass(std::uint32_t ms)
{
    mvSession->advance(ms);
    // The block after the next one comes from a pass that started after the move.
    return waitForBlocks(mvBlocks.count() + 2);
}

void EngineRunTest::firstFrameWholeThenNoChangeBlocks()
{
    QVERIFY(openAndStart());
    QVERIFY(waitForBlocks(3));
    // Stopping before the take makes the list final, and the desktop's image can then be compared
    // while no pass is running.
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    QVERIFY(isWhole(blocks[0].block, 64, 48));
    QCOMPARE(blocks[0].block.elapsed, 0);
    QCOMPARE(blocks[0].pixels, mvSession->desktop->image);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        const GrabixImageBlock &b = blocks[i].block;
        QVERIFY(isNoChange(b));
        // A no-change block still gives a block count of 1 and a size of 4, so a callback has to
        // look at the edges and not for an empty size.
        QCOMPARE(int(b.blockCount), 1);
        QCOMPARE(b.elapsed, 0);
        QCOMPARE(b.size, 4);
    }
    QCOMPARE(mvEngine->GetState(), 0);
}

void EngineRunTest::changedAreaArrivesAsOneWidenedBlock()
{
    QVERIFY(openAndStart());
    // The first frame has to be out before the paint, or the yellow area would simply be part of
    // the whole frame and no change would follow.
    QVERIFY(waitForBlocks(2));
    mvSession->paint(QRect(QPoint(10, 10), QPoint(20, 15)), Qt::yellow);
    QVERIFY(waitForChange());
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    const auto changed = firstChange(blocks);
    const GrabixImageBlock &b = changed->block;
    // The painted corners are inclusive, 10 to 20 across and 10 to 15 down. The block is one pixel
    // wider on each side: 9 to 21 and 9 to 16.
    QCOMPARE(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)), QRect(QPoint(9, 9), QPoint(21, 16)));
    QCOMPARE(int(b.whole), 0);
    // 9 to 21 is 13 columns and 9 to 16 is 8 rows, at 4 bytes a pixel: 416 bytes.
    QCOMPARE(b.size, 13 * 8 * 4);
    QCOMPARE(changed->pixels, mvSession->desktop->image.copy(QRect(QPoint(9, 9), QPoint(21, 16))));
    QVERIFY(b.elapsed > 0);
}

void EngineRunTest::pauseDeliversNothingButRefreshDeliversOneWholeBlock()
{
    QVERIFY(openAndStart());
    QVERIFY(waitForBlocks(1));
    mvEngine->Pause();
    QTest::qWait(150); // a pass that was under way when pausing may still deliver
    // Drops everything delivered up to the pause, so that the counts below start from zero.
    mvBlocks.take();
    // Painted while paused, this area must not arrive as a change of its own; it shows up only in
    // the pixels of the refreshed frame.
    mvSession->paint(QRect(0, 0, 8, 8), Qt::red);
    QTest::qWait(300);
    QCOMPARE(mvBlocks.count(), 0);
    mvEngine->RefreshScreen();
    QVERIFY(waitForBlocks(1));
    // One block is already there. The extra wait gives a second one time to arrive, so that the
    // count of exactly one below means something.
    QTest::qWait(300);
    const auto blocks = mvBlocks.take();
    QCOMPARE(int(blocks.size()), 1);
    QVERIFY(isWhole(blocks[0].block, 64, 48));
    QCOMPARE(int(blocks[0].block.refreshing), 1);
    QCOMPARE(blocks[0].pixels, mvSession->desktop->image);
    mvEngine->Resume();
    // The take above emptied the collector, so a single block is proof that deliveries have begun
    // again.
    QVERIFY(waitForBlocks(1));
}

void EngineRunTest::rejectedBlockMakesTheNextFrameWhole()
{
    // The collector answers -1 to the first two blocks. Block 0 is refused, so block 1 is whole;
    // that is refused too, so block 2 is whole. Block 2 is accepted, and block 3 can report no
    // change.
    mvBlocks.answer = -1;
    mvBlocks.answerCount = 2; // the first frame and the next one
    QVERIFY(openAndStart());
    QVERIFY(waitForBlocks(4));
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    QVERIFY(isWhole(blocks[0].block, 64, 48));
    QVERIFY(isWhole(blocks[1].block, 64, 48));
    QVERIFY(isWhole(blocks[2].block, 64, 48));
    QVERIFY(isNoChange(blocks[3].block));
}

// The codes are what Open answers: -5 when no screen reader can be had, -3 when the source has no
// area.
void EngineRunTest::failedOpenKeepsStartFromRunning_data()
{
    QTest::addColumn<bool>("noReader");
    QTest::addColumn<int>("code");
    QTest::newRow("no screen") << true << -5;
    QTest::newRow("empty source") << false << -3;
}

void EngineRunTest::failedOpenKeepsStartFromRunning()
{
    QFETCH(bool, noReader);
    QFETCH(int, code);
    if (noReader)
        GrabixGetPlatform().screenReader = [] { return nullptr; };
    else
        mvSession->displays.front().geometry = QRect();
    // The row without a reader also takes the source size from the window; the row with the empty
    // display does not.
    mvEngine->SetSourceSizeFromWindow(noReader ? 1 : 0);
    QCOMPARE(mvEngine->Open(&BlockCollector::callback, &mvBlocks, 0, 0), noReader ? -5 : code);
    // After a failed Open, Start has to refuse, and the state stays 0, the same value the engine
    // shows after Stop.
    QVERIFY(!mvEngine->Start());
    QCOMPARE(mvEngine->GetState(), 0);
}

void EngineRunTest::secondDisplayIsReadFromItsOrigin()
{
    // The desktop is 96 pixels wide: 64 for the first display and 32 for the second to its right.
    mvSession->desktop->image = QImage(96, 48, QImage::Format_RGB32);
    mvSession->desktop->image.fill(Qt::gray);
    mvSession->paint(QRect(64, 0, 32, 24), Qt::green);
    // The patch breaks up the plain green, so a read from a shifted origin gives different pixels.
    // At 70, 3 on the desktop it belongs at 6, 3 in the delivered frame.
    mvSession->paint(QRect(70, 3, 5, 5), Qt::magenta);
    platform::DisplayDevice second;
    second.name = "screen1";
    second.geometry = QRect(64, 0, 32, 24);
    mvSession->displays.push_back(second);
    // With two displays listed, 2 picks the second one. It must be chosen before GetWindowSize,
    // whose answer depends on it.
    mvEngine->SetScreenCapture(2);
    int width = 0, height = 0;
    mvEngine->GetWindowSize(&width, &height);
    QCOMPARE(QSize(width, height), QSize(32, 24));
    QVERIFY(openAndStart(width, height));
    QVERIFY(waitForBlocks(1));
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    QVERIFY(isWhole(blocks[0].block, 32, 24));
    QCOMPARE(blocks[0].pixels, mvSession->desktop->image.copy(64, 0, 32, 24));
}

void EngineRunTest::duplicatorTimeoutFallsBackAndLostAccessReinitialises()
{
    using Result = platform::DesktopDuplicator::Result;
    mvSession->duplicate = true;
    // Each entry answers one attempt to capture: a frame, a timeout, lost access, and a frame
    // again after the duplicator has been set up anew.
    mvSession->duplication->script = {Result::Frame, Result::Timeout, Result::AccessLost, Result::Frame};
    QVERIFY(openAndStart());
    QVERIFY(waitForBlocks(5));
    mvEngine->Stop();
    // One initialisation at the start and one after the lost access. The timeout must not cause
    // another.
    QCOMPARE(mvSession->duplication->initializations, 2);
    const auto blocks = mvBlocks.take();
    QCOMPARE(blocks[0].pixels, mvSession->desktop->image);
    const QString log = mvFolder->text();
    QVERIFY(log.contains("AcquireNextFrame failed. DXGI_ERROR_WAIT_TIMEOUT"));
    QVERIFY(log.contains("AcquireNextFrame failed. DXGI_ERROR_ACCESS_LOST"));
    // Timeout and lost access read those frames from the screen instead.
    QVERIFY(mvSession->desktop->reads >= 2);
}

void EngineRunTest::predictionCopiesTheChangedWindow_data()
{
    QTest::addColumn<int>("composition");
    QTest::newRow("composition off: probes") << 0;
    QTest::newRow("composition on: whole frames") << 1;
}

void EngineRunTest::predictionCopiesTheChangedWindow()
{
    QFETCH(int, composition);
    // Registry value, composition state and window are in place before the engine opens, so the
    // first frames are already predicted under these conditions.
    mvSession->registry.write("HKCU/Software/VANTU/Grabix", "EnableCaptureAlgoritm", 1);
    mvSession->composition->state = composition;
    mvSession->desktop->windows[2] = QRect(8, 8, 16, 16);
    QVERIFY(openAndStart());
    // Every probe phase has recorded its pixels once the first 24 predicted frames have passed.
    QVERIFY(waitForBlocks(30));
    // The paint fills exactly the window set above. It covers 8 to 23 both ways, and one more
    // pixel on each side gives 7 to 24, which is 18 x 18.
    mvSession->paint(QRect(8, 8, 16, 16), Qt::cyan);
    QVERIFY(waitForChange());
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    const auto changed = firstChange(blocks);
    const GrabixImageBlock &b = changed->block;
    QCOMPARE(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)), QRect(7, 7, 18, 18));
    QCOMPARE(changed->pixels, mvSession->desktop->image.copy(7, 7, 18, 18));
    // Comparing the two conditions checks both rows at once: probes must happen with composition
    // off and must not happen with it on.
    QCOMPARE(mvSession->desktop->probeReads > 0, composition == 0);
}

void EngineRunTest::nv12BlocksCarryTheWholeFrame()
{
    mvSession->desktop->image.fill(Qt::white);
    mvEngine->SetBitCount(12);
    QVERIFY(openAndStart());
    QVERIFY(waitForBlocks(2));
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    QCOMPARE(blocks[0].block.colorFormat, 8);
    // NV12 holds one byte of brightness for each pixel and half as much again for colour: 3072 +
    // 1536 = 4608 bytes.
    QCOMPARE(blocks[0].block.size, 64 * 48 * 3 / 2);
    // The second frame shows the same picture, yet in this format it carries the full size and not
    // the 4 bytes of a no-change block.
    QCOMPARE(blocks[1].block.size, 64 * 48 * 3 / 2);
}

// The source is 64 x 48. Callers open with the size GetWindowSize answers; rotation 4 captures at the
// source's own size whatever it is given and leaves the caller's frame buffer size as it was.
void EngineRunTest::rotationDecidesTheSizes_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("delivered");
    QTest::addColumn<QSize>("frameBuffer");
    // The same -7 that the test puts in its variables before calling GetFrameBufSize. Finding it
    // afterwards shows that the call wrote nothing, so the two places must be changed together.
    const QSize untouched(-7, -7);
    QTest::newRow("0") << 0 << QSize(64, 48) << QSize(64, 48) << QSize(64, 48);
    QTest::newRow("1") << 1 << QSize(48, 64) << QSize(48, 64) << QSize(48, 64);
    QTest::newRow("2") << 2 << QSize(64, 48) << QSize(64, 48) << QSize(64, 48);
    QTest::newRow("3") << 3 << QSize(48, 64) << QSize(48, 64) << QSize(48, 64);
    // The window answer has its sides swapped as for 1 and 3, but the delivered frame keeps the
    // source's 64 x 48.
    QTest::newRow("4") << 4 << QSize(48, 64) << QSize(64, 48) << untouched;
}

void EngineRunTest::rotationDecidesTheSizes()
{
    QFETCH(int, rotation);
    QFETCH(QSize, window);
    QFETCH(QSize, delivered);
    QFETCH(QSize, frameBuffer);
    // The rotation comes before GetWindowSize because it decides whether the answer has its sides
    // swapped.
    mvEngine->SetRotation(unsigned(rotation));
    int width = 0, height = 0;
    mvEngine->GetWindowSize(&width, &height);
    QCOMPARE(QSize(width, height), window);
    QVERIFY(openAndStart(width, height));
    QVERIFY(waitForBlocks(1));
    mvEngine->Stop();
    int a = -7, b = -7;
    mvEngine->GetFrameBufSize(&a, &b);
    QCOMPARE(QSize(a, b), frameBuffer);
    const auto blocks = mvBlocks.take();
    QVERIFY(isWhole(blocks[0].block, delivered.width(), delivered.height()));
    QCOMPARE(QSize(blocks[0].block.width, blocks[0].block.height), delivered);
}

// These rows also serve the other still-screen tests, whose data functions call this one. A row
// added here runs in all of them.
void EngineRunTest::stillScreenIsNotReadAgainUntilItChanges_data()
{
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("screen reads") << false;
    QTest::newRow("duplicator timing out") << true;
}

// A screen that says it has not changed is neither copied nor scanned, yet every pass still delivers
// its no-change block, and a change after a still while arrives as it would have: one read, the
// same block, the same pixels.
void EngineRunTest::stillScreenIsNotReadAgainUntilItChanges()
{
    QFETCH(bool, duplicate);
    QVERIFY(startOnAStillScreen(duplicate));
    const int reads = screenReads();
    // Ten more blocks show that passes go on; the read count must stay where it was all the while.
    QVERIFY(waitForBlocks(mvBlocks.count() + 10));
    QCOMPARE(screenReads(), reads);

    // The clock moves before the paint. The other way round, a pass could pick up the change at
    // the old time and report an elapsed of 0 instead of 100. The step also stays well below the
    // second after which the screen is read in any case.
    mvSession->advance(100);
    mvSession->paint(QRect(QPoint(10, 10), QPoint(20, 15)), Qt::yellow);
    QVERIFY(waitForChange());
    // Ten further blocks give a superfluous read or a second changed block the chance to show up
    // in the checks below.
    QVERIFY(waitForBlocks(mvBlocks.count() + 10));
    mvEngine->Stop();
    QCOMPARE(screenReads(), reads + 1);
    const auto blocks = mvBlocks.take();
    QVERIFY(isWhole(blocks[0].block, 64, 48));
    std::vector<DeliveredBlock> changed;
    std::copy_if(blocks.begin() + 1, blocks.end(), std::back_inserter(changed),
                 [](const DeliveredBlock &d) { return !isNoChange(d.block); });
    QCOMPARE(int(changed.size()), 1);
    const GrabixImageBlock &b = changed[0].block;
    QCOMPARE(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)), QRect(QPoint(9, 9), QPoint(21, 16)));
    QCOMPARE(int(b.blockCount), 1);
    QCOMPARE(changed[0].pixels, mvSession->desktop->image.copy(QRect(QPoint(9, 9), QPoint(21, 16))));
    QCOMPARE(b.elapsed, 100);
}

void EngineRunTest::stillScreenIsReadAfreshOnceASecond_data()
{
    stillScreenIsNotReadAgainUntilItChanges_data();
}

// The server's word that nothing changed is trusted for a second at a time: a still screen is read
// once a second of engine time, not on every pass, and every pass delivers its no-change block.
void EngineRunTest::stillScreenIsReadAfreshOnceASecond()
{
    QFETCH(bool, duplicate);
    QVERIFY(startOnAStillScreen(duplicate));
    const int reads = screenReads();
    // Twelve steps of 250 ms make three seconds. The whole-number division expects no new read in
    // steps 1 to 3, one from step 4, two from step 8 and three at step 12.
    for (int step = 1; step <= 12; ++step) {
        QVERIFY(advanceToNextPass(250));
        QCOMPARE(screenReads(), reads + step / 4);
    }
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    QVERIFY(isWhole(blocks[0].block, 64, 48));
    // A fresh read that finds the same pixels must not be reported as a change.
    QVERIFY(std::all_of(blocks.begin() + 1, blocks.end(),
                        [](const DeliveredBlock &d) { return isNoChange(d.block); }));
}

void EngineRunTest::unreportedChangeArrivesWithinASecond_data()
{
    stillScreenIsNotReadAgainUntilItChanges_data();
}

// A change the server never reports (a compositor drawing past its damage reports) reaches the
// callback once the last read is a second old: the same block, with the same pixels, that a
// reported change makes.
void EngineRunTest::unreportedChangeArrivesWithinASecond()
{
    QFETCH(bool, duplicate);
    QVERIFY(startOnAStillScreen(duplicate));
    {
        // The engine is already running and uses the same flag, so it is set under the desktop's
        // lock. Setting it after the start leaves the first frames unaffected.
        std::lock_guard<std::mutex> locker(mvSession->desktop->lock);
        mvSession->desktop->missesChanges = true;
    }
    const int reads = screenReads();
    mvSession->paint(QRect(QPoint(10, 10), QPoint(20, 15)), Qt::yellow);
    // Three steps of 333 ms come to 999, one short of a full second, so no read may have happened
    // yet. The single millisecond that follows completes it.
    for (int step = 0; step < 3; ++step)
        QVERIFY(advanceToNextPass(333));
    QCOMPARE(screenReads(), reads);
    mvSession->advance(1);
    QVERIFY(waitForChange());
    mvEngine->Stop();
    QCOMPARE(screenReads(), reads + 1);
    const auto blocks = mvBlocks.take();
    const auto changed = firstChange(blocks);
    // The change must be delivered once. The search starts behind it, which is possible because
    // waitForChange has already found one.
    QVERIFY(std::none_of(changed + 1, blocks.cend(),
                         [](const DeliveredBlock &d) { return !isNoChange(d.block); }));
    const GrabixImageBlock &b = changed->block;
    QCOMPARE(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)), QRect(QPoint(9, 9), QPoint(21, 16)));
    QCOMPARE(int(b.blockCount), 1);
    QCOMPARE(changed->pixels, mvSession->desktop->image.copy(QRect(QPoint(9, 9), QPoint(21, 16))));
    // The 3 x 333 + 1 ms moved by hand since the start.
    QCOMPARE(b.elapsed, 1000);
}

// The cursor drawn into the frames moves without the screen changing: its frames are read anew.
void EngineRunTest::cursorMovedOverAStillScreenIsDelivered()
{
    {
        std::lock_guard<std::mutex> locker(mvSession->desktop->lock);
        mvSession->desktop->tellsUnchanged = true;
        mvSession->desktop->pointerPicture.image = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
        mvSession->desktop->pointerPicture.image.fill(Qt::red);
        mvSession->desktop->pointerShown = true;
        mvSession->desktop->pointer = QPoint(2, 2);
    }
    // Makes the engine draw the pointer into its frames; the move would not show in the pixels
    // otherwise.
    mvEngine->SetCursorMode(1);
    QVERIFY(openAndStart());
    QVERIFY(waitForBlocks(4));
    {
        std::lock_guard<std::mutex> locker(mvSession->desktop->lock);
        mvSession->desktop->pointer = QPoint(40, 30);
    }
    QVERIFY(waitForChange());
    mvEngine->Stop();
    const auto blocks = mvBlocks.take();
    // A cursor move alters both the place it left and the place it reached, and these may come as
    // separate blocks. The search is therefore for a block holding 41, 31, a point inside the 4 x
    // 4 picture now at 40, 30, and not for the first change.
    const auto moved = std::find_if(blocks.begin() + 1, blocks.end(), [](const DeliveredBlock &d) {
        const GrabixImageBlock &b = d.block;
        return !isNoChange(b) && QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)).contains(41, 31);
    });
    QVERIFY(moved != blocks.end());
    // A block's pixels start at its own top left corner, so the screen position has to be reduced
    // by left and top.
    QCOMPARE(moved->pixels.pixel(41 - moved->block.left, 31 - moved->block.top), qRgb(255, 0, 0));
}

// The main made here sets up a QCoreApplication, which needs no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(EngineRunTest)
#include "tst_EngineRun.moc"
