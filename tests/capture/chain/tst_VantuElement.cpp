/*
 * Runs the capturing element over an engine on a fake 64x48 desktop and checks what it hands to
 * the next element, logs and returns. init() builds a fresh folder, session and log sink for each
 * test, and cleanup() releases the engine first and then takes them down in reverse order. Items
 * are created and locked by the test, pushed into the element and then filled either by the
 * engine's own frames or by a direct mpProcessFrame call with a hand-made block. Where the block
 * is hand-made, the engine's own frames are held off, or they would take the same items.
 */
#include "EngineFixture.h"
#include "GrabixSettings.h"
#include "TempDir.h"

#include "CapturingLogSink.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTimestampProvider.h"
#include "TVKVantuCapturingElement.h"

#include <QTest>

#include <limits>
#include <thread>

namespace {

// Keeps a copy of every image that reaches it.
class ImageRecorder : public TVKScreenGrabberElement
{
public:
    ImageRecorder() : TVKScreenGrabberElement(QStringLiteral("ImageRecorder")) {}
    void mpProcessData(TVKScreenGrabberDataBase *item) override
    {
        auto *data = static_cast<TVKScreenGrabberData *>(item);
        std::lock_guard<std::mutex> locker(mvLock);
        // An item without an image is stored as a null QImage, so the count of recorded images
        // still equals the count of items received.
        mvImages.push_back(data->mpGetCurrentImage() ? data->mpGetCurrentImage()->mpToQImage() : QImage());
    }
    std::vector<QImage> images()
    {
        std::lock_guard<std::mutex> locker(mvLock);
        return mvImages;
    }

private:
    std::mutex mvLock;
    // A standard container: Qt's shared list data hands over between threads out of the checker's sight.
    std::vector<QImage> mvImages;
};

// A frame item with an empty current image, held by the test under "test".
TVKScreenGrabberData *newItem()
{
    auto *item = new TVKScreenGrabberData(1, nullptr);
    // This lock keeps the item readable after the chain has let go of it; a test that calls
    // newItem() must end with mpUnlock under the same name.
    item->mpLock(QStringLiteral("test"));
    item->mpSetCurrentImage(new TVKScreenGrabberImage(1));
    return item;
}

} // namespace

// The capturing element of engine types 2 and 3 over the engine on a fake desktop.
class VantuElementTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void methodIsAppliedAndWidthZeroTakesTheEngineSize_data();
    void methodIsAppliedAndWidthZeroTakesTheEngineSize();
    void pushedItemsGetWholeFrames();
    void reversedFrameArrivesTopDownWarningOnChangeOnly();
    void blockOfAnotherSizeDropsTheItem();
    void stopWakesAWaitingCallback();
    void failedOpenIsLoggedAndStrandsNoItem();

private:
    // The engine runs but every grab of the desktop fails, so no frame of its own reaches the callback,
    // where it would wait for and take the item a test pushes for its own block. (A pause does not
    // help: it does not stop a frame the engine has already begun.) Call before the element opens.
    void engineGrabsNothing()
    {
        std::lock_guard<std::mutex> locker(mvSession->desktop->lock);
        mvSession->desktop->failingReads = std::numeric_limits<int>::max();
    }

    std::unique_ptr<TempDir> mvDir;
    std::unique_ptr<EngineLogFolder> mvFolder;
    std::unique_ptr<FakeSession> mvSession;
    TVKTimerTimestampProvider mvClock;
    CapturingLogSink *mvLog = nullptr;
};

void VantuElementTest::init()
{
    mvDir.reset(new TempDir);
    mvFolder.reset(new EngineLogFolder(mvDir->path()));
    mvSession.reset(new FakeSession);
    mvLog = CapturingLogSink::attach(0);
}

void VantuElementTest::cleanup()
{
    // The engine goes first, while the session it runs on still exists.
    TVKVantuCapturingElement::mpReleaseGrabix();
    mvLog->detach();
    mvSession.reset();
    mvFolder.reset();
    mvDir.reset();
}

void VantuElementTest::methodIsAppliedAndWidthZeroTakesTheEngineSize_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("line");
    QTest::newRow("basic") << 2 << "Vantu BASIC capturing engine is running.";
    QTest::newRow("advanced") << 3 << "Vantu ADVANCED capturing engine is running.";
}

void VantuElementTest::methodIsAppliedAndWidthZeroTakesTheEngineSize()
{
    QFETCH(int, method);
    QFETCH(QString, line);
    TVKVantuCapturingElement element(method, &mvClock, 0, 0, 0, -1, -1, 0);
    // The edges passed as -1 leave the size to the engine, which reports the fake desktop's 64x48.
    QCOMPARE(QSize(element.mpGetCaptureWidth(), element.mpGetCaptureHeight()), QSize(64, 48));
    QTRY_VERIFY(mvLog->contains(line));
    QTRY_VERIFY(mvLog->contains("Width and height is retrieved from Grabix. Width: 64 Height: 48"));
    quint32 emulation = 0;
    QVERIFY(mvSession->registry.read(kDirectDrawKey, "EmulationOnly", &emulation));
    QCOMPARE(emulation, 1u);
    QVERIFY(!TVKVantuCapturingElement::mfApplyCapturingMethod(1));
}

void VantuElementTest::pushedItemsGetWholeFrames()
{
    mvSession->paint(QRect(5, 5, 10, 10), Qt::red);
    ImageRecorder recorder;
    TVKVantuCapturingElement element(2, &mvClock, 0, 0, 0, -1, -1, 0);
    element.mpSetNextElement(&recorder);
    std::vector<TVKScreenGrabberData *> items;
    // The desktop is painted once, before the element opens, so the later items get whole frames
    // although nothing has changed in between.
    for (int i = 0; i < 3; ++i) {
        items.push_back(newItem());
        element.mpPushData(items.back());
    }
    QTRY_COMPARE(recorder.images().size(), std::size_t(3));
    for (const QImage &image : recorder.images())
        QCOMPARE(image, mvSession->desktop->image);
    QCOMPARE(items[0]->mvDirtyRegion, QRegion(0, 0, 64, 48));
    QVERIFY(items[0]->mvPartialUpdate);
    element.mpStop();
    for (auto *item : items)
        item->mpUnlock(QStringLiteral("test"));
}

void VantuElementTest::reversedFrameArrivesTopDownWarningOnChangeOnly()
{
    engineGrabsNothing(); // the test feeds the blocks itself
    TVKVantuCapturingElement element(2, &mvClock, 0, 0, 0, 63, 47, 0);
    ImageRecorder recorder;
    element.mpSetNextElement(&recorder);
    QImage frame(64, 48, QImage::Format_RGB32);
    // The first byte of each row holds the row number, 0 to 47, so a flipped picture differs from
    // an upright one.
    for (int y = 0; y < 48; ++y)
        frame.scanLine(y)[0] = uchar(y);
    GrabixImageBlock block{};
    // The block only points at the frame's pixels, so frame has to stay alive and unchanged
    // through the calls below.
    block.data = frame.bits();
    block.width = 64;
    block.height = 48;
    QImage upsideDown = frame.mirrored(false, true);
    std::vector<TVKScreenGrabberData *> items;
    // Two reversed blocks and an upright one: the first logs the warning, the second stays silent
    // and the third logs the return, which gives one line of each kind.
    for (int reversed : {1, 1, 0}) {
        items.push_back(newItem());
        // Pushed before the call, because mpProcessFrame waits when no item is pending and here it
        // runs on the test's own thread.
        element.mpPushData(items.back());
        block.reversed = uchar(reversed);
        QCOMPARE(element.mpProcessFrame(&block, 7), 0);
    }
    const std::vector<QImage> images = recorder.images();
    QCOMPARE(images.size(), std::size_t(3));
    QCOMPARE(images[0], upsideDown);
    QCOMPARE(images[2], frame);
    QCOMPARE(items[0]->mvTimestamp, 7u);
    QCOMPARE(mvLog->messages().filter("Frame is reversed.").size(), 1);
    QCOMPARE(mvLog->messages().filter("Frame is no longer reversed.").size(), 1);
    element.mpStop();
    for (auto *item : items)
        item->mpUnlock(QStringLiteral("test"));
}

void VantuElementTest::blockOfAnotherSizeDropsTheItem()
{
    engineGrabsNothing();
    // 63 and 47 are the last column and row, inclusive, so the element expects 64x48.
    TVKVantuCapturingElement element(2, &mvClock, 0, 0, 0, 63, 47, 0);
    std::vector<uchar> pixels(32 * 32 * 4);
    GrabixImageBlock block{};
    block.data = pixels.data();
    block.width = block.height = 32;
    auto *item = newItem();
    element.mpPushData(item);
    QCOMPARE(element.mpProcessFrame(&block, 0), -1);
    // The image is taken off the item, so its unfilled pixels cannot be mistaken for a frame.
    QVERIFY(!item->mpGetCurrentImage());
    QVERIFY(mvLog->contains("Mismatch in framebuffer size! -> Expected: 64x48 Actual: 32x32"));
    element.mpStop();
    item->mpUnlock(QStringLiteral("test"));
}

void VantuElementTest::stopWakesAWaitingCallback()
{
    TVKVantuCapturingElement element(2, &mvClock, 0, 0, 0, 63, 47, 0);
    element.mpSetPaused(true);
    // Lets a frame the engine began before the pause finish, so that it does not mix with the
    // callback made here.
    QTest::qWait(150);
    std::vector<uchar> pixels(64 * 48 * 4);
    GrabixImageBlock block{};
    block.data = pixels.data();
    block.width = 64;
    block.height = 48;
    // 99 is neither of the results these tests expect, 0 or -1, so it shows that the call has not
    // returned yet.
    std::atomic<int> answer{99};
    std::thread callback([&] { answer = element.mpProcessFrame(&block, 0); });
    // Gives the thread time to reach its wait for an item, as none has been pushed.
    QTest::qWait(100);
    const int beforeStop = answer.load();
    element.mpStop();
    callback.join(); // before any check: a failing check must not leave the thread joinable
    QCOMPARE(beforeStop, 99); // it waited for an item
    QCOMPARE(answer.load(), 0);
}

void VantuElementTest::failedOpenIsLoggedAndStrandsNoItem()
{
    // Without a screen reader the engine cannot open; this has to be set before the element is
    // constructed.
    GrabixGetPlatform().screenReader = [] { return nullptr; };
    TVKVantuCapturingElement element(2, &mvClock, 0, 0, 0, 63, 47, 0);
    const auto openFailureLogged = [this] {
        const QList<ICLoggerItem> items = mvLog->items();
        return std::any_of(items.begin(), items.end(), [](const ICLoggerItem &item) {
            return item.mpGetType() == 4 && item.mpGetMessage().contains("could not be opened");
        });
    };
    QTRY_VERIFY(openFailureLogged());
    auto *item = newItem();
    element.mpPushData(item);
    // An item pushed after the failed open is not queued and the element keeps no lock on it, so
    // the test's own lock is the only one left.
    QCOMPARE(element.mpGetPendingCount(), 0);
    QCOMPARE(item->mpGetLockOwners(), QStringList{"test"});
    item->mpUnlock(QStringLiteral("test"));
}

QTEST_GUILESS_MAIN(VantuElementTest)
#include "tst_VantuElement.moc"
