#include "EngineFixture.h"
#include "TempDir.h"

#include <QTest>

namespace {

// A hook library made of counters; the next GetFrame answer and frame are set by the test.
struct FakeHook
{
    int installs = 0, opens = 0, starts = 0, stops = 0, closes = 0, uninstalls = 0, setMaxFps = 0;
    int frameResult = 1; // no frame
    HookletFrame frame{};
    std::vector<std::uint8_t> pixels;
    std::uint32_t colorKey = 0;
};
FakeHook sgHook;

int hookInstall()
{
    return ++sgHook.installs, 0;
}
int hookUninstall()
{
    return ++sgHook.uninstalls, 0;
}
int hookOpen(int, int, int, int)
{
    return ++sgHook.opens, 0;
}
int hookStart()
{
    return ++sgHook.starts, 0;
}
int hookStop()
{
    return ++sgHook.stops, 0;
}
int hookClose()
{
    return ++sgHook.closes, 0;
}
int hookGetFrame(HookletFrame *frame)
{
    if (sgHook.frameResult == 0 || sgHook.frameResult == 201) {
        const std::uint32_t magic = frame->magic;
        *frame = sgHook.frame;
        frame->magic = magic;
        frame->pixels = sgHook.pixels.data();
    }
    return sgHook.frameResult;
}
std::uint32_t hookColorKey()
{
    return sgHook.colorKey;
}
int hookSetMaxFps(int)
{
    return ++sgHook.setMaxFps, 0;
}

bool loadFakeHook(HookletEntryPoints *entries)
{
    *entries = HookletEntryPoints{hookInstall, hookUninstall, hookOpen,     hookStart,    hookStop,
                                  hookClose,   hookGetFrame,  hookColorKey, hookSetMaxFps};
    return true;
}

// A 32-bit frame of the image for the fake library to hand out.
void offerFrame(const QImage &image, int result, QPoint overlay = QPoint(), int extraBytes = 0)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    sgHook.pixels.assign(rgb.constBits(), rgb.constBits() + rgb.sizeInBytes());
    sgHook.frame = HookletFrame{};
    sgHook.frame.width = rgb.width();
    sgHook.frame.height = rgb.height();
    sgHook.frame.byteSize = std::uint32_t(rgb.sizeInBytes() + extraBytes);
    sgHook.frame.format = 3;
    sgHook.frame.overlayX = overlay.x();
    sgHook.frame.overlayY = overlay.y();
    sgHook.frameResult = result;
}

} // namespace

// Hook capture through a library of test doubles.
class EngineHookTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondEngineNeitherInstallsNorOpens();
    void disarmingStopsOnce();
    void frameOfTheOutputSizeIsTakenAsIs();
    void overlayFillsTheColourKey();
    void frameOfTheWrongByteSizeIsRejected();
    void failedFrameReopensTheLibrary();

private:
    int firstBlock(QImage *pixels);

    std::unique_ptr<TempDir> mvDir;
    std::unique_ptr<EngineLogFolder> mvFolder;
    std::unique_ptr<FakeSession> mvSession;
    BlockCollector mvBlocks;
};

void EngineHookTest::init()
{
    sgHook = FakeHook();
    GrabixSetHookletLoader(loadFakeHook);
    mvDir.reset(new TempDir);
    mvFolder.reset(new EngineLogFolder(mvDir->path()));
    mvSession.reset(new FakeSession(QSize(8, 8)));
    mvBlocks.take();
}

void EngineHookTest::cleanup()
{
    mvSession.reset();
    mvFolder.reset();
    mvDir.reset();
    GrabixSetHookletLoader(nullptr);
}

// Runs one engine until its first block and answers the block's pixels.
int EngineHookTest::firstBlock(QImage *pixels)
{
    SetHookletCaptureEnabled(true);
    CGrabix engine;
    engine.SetMaxFPS(100);
    if (engine.Open(&BlockCollector::callback, &mvBlocks, 0, 0) != 0 || !engine.Start())
        return -1;
    QElapsedTimer timer;
    timer.start();
    while (mvBlocks.count() < 1 && timer.elapsed() < 5000)
        QTest::qWait(5);
    engine.Close();
    const auto blocks = mvBlocks.take();
    if (blocks.empty())
        return -1;
    *pixels = blocks[0].pixels;
    return int(blocks.size());
}

void EngineHookTest::secondEngineNeitherInstallsNorOpens()
{
    SetHookletCaptureEnabled(true);
    {
        CGrabix first, second;
        QCOMPARE(sgHook.installs, 1);
        QCOMPARE(first.Open(&BlockCollector::callback, &mvBlocks, 0, 0), 0);
        QCOMPARE(second.Open(&BlockCollector::callback, &mvBlocks, 0, 0), 0);
        QCOMPARE(sgHook.opens, 1);
        QCOMPARE(sgHook.setMaxFps, 2);
        second.Close();
        QCOMPARE(sgHook.closes, 0);
        first.Close();
        QCOMPARE(sgHook.closes, 1);
        QCOMPARE(sgHook.uninstalls, 0);
    }
    QCOMPARE(sgHook.uninstalls, 1);
}

void EngineHookTest::disarmingStopsOnce()
{
    CGrabix engine;
    SetHookletCaptureEnabled(true);
    SetHookletCaptureEnabled(false);
    SetHookletCaptureEnabled(false);
    QCOMPARE(sgHook.stops, 1);
}

void EngineHookTest::frameOfTheOutputSizeIsTakenAsIs()
{
    QImage hooked(8, 8, QImage::Format_RGB32);
    hooked.fill(Qt::red);
    hooked.setPixel(3, 4, qRgb(1, 2, 3));
    offerFrame(hooked, 0);
    QImage pixels;
    QVERIFY(firstBlock(&pixels) > 0);
    QCOMPARE(pixels, hooked);
    QCOMPARE(mvSession->desktop->reads, 0);
    QVERIFY(mvFolder->text().contains("Got DirectX frame W:8 H:8 R:0 F:3."));
}

void EngineHookTest::overlayFillsTheColourKey()
{
    // The screen shows the key in a 2 x 2 square; only there does the 4 x 4 overlay show through.
    mvSession->desktop->image.fill(Qt::gray);
    mvSession->paint(QRect(3, 3, 2, 2), QColor(255, 0, 255));
    sgHook.colorKey = 0x00FF00FF;
    QImage overlay(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            overlay.setPixel(x, y, qRgb(10 * x, 10 * y, 200));
    offerFrame(overlay, 201, QPoint(2, 2));
    QImage expected(8, 8, QImage::Format_RGB32);
    expected.fill(Qt::gray);
    for (int y = 3; y < 5; ++y)
        for (int x = 3; x < 5; ++x)
            expected.setPixel(x, y, overlay.pixel(x - 2, y - 2));
    QImage pixels;
    QVERIFY(firstBlock(&pixels) > 0);
    QCOMPARE(pixels, expected);
    QVERIFY(mvFolder->text().contains("FillOverlay 2 2 4 4 CK:00ff00ff"));
}

void EngineHookTest::frameOfTheWrongByteSizeIsRejected()
{
    QImage hooked(8, 8, QImage::Format_RGB32);
    hooked.fill(Qt::red);
    offerFrame(hooked, 0, QPoint(), 4096);
    QImage pixels;
    QVERIFY(firstBlock(&pixels) > 0);
    QCOMPARE(pixels, mvSession->desktop->image);
    QVERIFY(mvFolder->text().contains("Hook frame rejected"));
}

void EngineHookTest::failedFrameReopensTheLibrary()
{
    sgHook.frameResult = -1;
    QImage pixels;
    QVERIFY(firstBlock(&pixels) > 0);
    QCOMPARE(pixels, mvSession->desktop->image);
    QVERIFY(sgHook.opens >= 2);
    QCOMPARE(sgHook.closes, sgHook.opens); // each reopen closed first, and the engine's close at the end
    QVERIFY(sgHook.starts >= 2);
}

QTEST_GUILESS_MAIN(EngineHookTest)
#include "tst_EngineHook.moc"
