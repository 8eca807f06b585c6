/*
 * Drives the hybrid codec as an encoder and takes the bytes it writes apart again with a test-side
 * block reader. In the hybrid mode flat pictures come out as RLE and noise as JPEG, so a test
 * picks its block types by its picture. codeFrame makes the calls a frame needs in their order:
 * begin, encode, end. Areas coded as JPEG wait in a queue until mpUpdateQuality sends them again,
 * and a fake clock passes that time without sleeping. Other tests cover the switch between modes,
 * the worker threads, images that cannot be saved and the ownership of the output.
 */
#include "CapturingLogSink.h"
#include "FakeClock.h"
#include "FrameGenerator.h"
#include "HybridFrameReader.h"
#include "StreamCapture.h"
#include "TVKFrameUpdateImage.h"
#include "TVKHybridCodec.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTileWorkers.h"

#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <vector>

namespace {
// One colour throughout, so in the hybrid mode each tile becomes RLE.
QImage flat(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 100, 50));
    return image;
}

// More than 256 colours in every tile, so RLE always falls back to JPEG.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run. The arithmetic wraps at 32 bits, as
    // unsigned numbers do, and the shift by 8 drops the lowest bits, which vary least in such a
    // generator.
    quint32 seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed >> 8);
        }
    }
    return image;
}

// One whole frame: begin, encode the region, end; answers the frame's bytes.
QByteArray codeFrame(TVKHybridCodec &codec, TVKScreenGrabberImage &image, const QRegion &region)
{
    // The frame is as large as the image even when the region covers part of it or nothing. The
    // bytes are returned by value, so they outlast the next mpBeginFrame on the same codec.
    codec.mpBeginFrame(image.mpGetWidth(), image.mpGetHeight());
    codec.mpEncode(0, &image, region);
    codec.mpEndFrame();
    return *codec.mpGetOutput();
}

QList<QRect> rects(const HybridFrame &frame)
{
    QList<QRect> list;
    for (const HybridBlock &block : frame.blocks)
        list << block.rect;
    return list;
}
} // namespace

class TestHybridEncoder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyFrameIsTheHeader();
    void compressedFrameInflatesWithZlib();
    void tilesCoverTheRectangle_data();
    void tilesCoverTheRectangle();
    void modesChooseTheBlocks_data();
    void modesChooseTheBlocks();
    void jpegAreasAreResentAfterHalfASecond();
    void firstMergedRectangleIsHalved_data();
    void firstMergedRectangleIsHalved();
    void codedBytesDoNotDependOnTheThreadCount_data();
    void codedBytesDoNotDependOnTheThreadCount();
    void workersRunEveryJobOnce_data();
    void workersRunEveryJobOnce();
    void adaptsToJpegAndProbesBack();
    void smallChangesDoNotSwitch();
    void failedSaveSendsAnEmptyBlockAndStaysPending();
    void unsavableBlocksCountAndLeaveTheQueue_data();
    void unsavableBlocksCountAndLeaveTheQueue();
    void unsavableImageBecomesAnEmptyBlock_data();
    void unsavableImageBecomesAnEmptyBlock();
    void outputOwnership();

private:
    CapturingLogSink *mvSink = nullptr;
};

void TestHybridEncoder::init()
{
    mvSink = CapturingLogSink::attach(0);
}

void TestHybridEncoder::cleanup()
{
    mvSink->detach();
}

// With nothing to encode a frame is 8 bytes: the number 01020304, 640 as 0280 and 480 as 01e0. A
// null image adds nothing either, and with no JPEG area waiting mpUpdateQuality answers false.
void TestHybridEncoder::emptyFrameIsTheHeader()
{
    TVKHybridCodec codec;
    codec.mpSetFrameNumber(0x01020304);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, flat(640, 480));
    QCOMPARE(codeFrame(codec, image, QRegion()), QByteArray::fromHex("0102030402800"
                                                                     "1e0"));
    codec.mpBeginFrame(640, 480);
    codec.mpEncode(0, nullptr, QRegion(0, 0, 640, 480));
    QVERIFY(!codec.mpUpdateQuality(100, &image));
    codec.mpEndFrame();
    QCOMPARE(codec.mpGetOutput()->size(), 8);
}

void TestHybridEncoder::compressedFrameInflatesWithZlib()
{
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, gfDesktopFrame(800, 600, 0));
    TVKHybridCodec plain;
    const QByteArray expected = codeFrame(plain, image, QRegion(0, 0, 800, 600));
    TVKHybridCodec compressing;
    compressing.mpSetCompressionEnabled(true);
    const QByteArray frame = codeFrame(compressing, image, QRegion(0, 0, 800, 600));
    // The length before the zlib stream is that of the plain frame, in 4 big-endian bytes. Its
    // hexadecimal digits are padded to 8, so the 8 bytes of the empty frame at the end give
    // 00000008.
    QCOMPARE(frame.left(4),
             QByteArray::fromHex(QByteArray::number(expected.size(), 16).rightJustified(8, '0')));
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {"-c", "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"});
    QVERIFY(python.waitForStarted());
    python.write(frame.mid(4));
    // Python reads to the end of its input, which it sees once the channel is closed.
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished());
    QCOMPARE(python.readAllStandardOutput(), expected);
    QCOMPARE(codeFrame(compressing, image, QRegion()).left(4), QByteArray::fromHex("00000008"));
}

void TestHybridEncoder::tilesCoverTheRectangle_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("dirty");
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("lastTile");
    // 1920 / 96 is exactly 20 columns. 1080 / 96 needs 12 rows, the last of them 1080 - 11 * 96 =
    // 24 high.
    QTest::newRow("1080p at 96") << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << 96 << 20 << 12
                                 << QSize(96, 24);
    // 300 needs 3 columns of 128, the last 300 - 256 = 44 wide. The corner (7, 5) is no multiple
    // of 128, which shows that tiles are counted from the rectangle and not from the frame.
    QTest::newRow("300x10 at 128") << QSize(400, 40) << QRect(7, 5, 300, 10) << 128 << 3 << 1
                                   << QSize(44, 10);
}

void TestHybridEncoder::tilesCoverTheRectangle()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, dirty);
    QFETCH(int, tileSize);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QSize, lastTile);
    TVKHybridCodec codec;
    codec.mpSetModeAndTileSize(TVKHybridCodec::ModeHybrid, tileSize);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, flat(frame.width(), frame.height()));
    const HybridFrame coded = gfReadHybridFrame(codeFrame(codec, image, dirty));
    QVERIFY(coded.complete);
    QCOMPARE(coded.blocks.size(), columns * rows);
    // Tile order: rows top to bottom, left to right within a row.
    for (int i = 0; i < coded.blocks.size(); ++i) {
        QCOMPARE(coded.blocks[i].type, 0);
        QCOMPARE(coded.blocks[i].rect.topLeft(),
                 dirty.topLeft() + QPoint(i % columns, i / columns) * tileSize);
    }
    QCOMPARE(coded.blocks.last().rect.size(), lastTile);
    QCOMPARE(codec.mpGetRLEArea(), quint32(dirty.width() * dirty.height()));
}

void TestHybridEncoder::modesChooseTheBlocks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("blockType");
    QTest::addColumn<bool>("pending");
    QTest::newRow("hybrid: noise falls back to JPEG") << 0 << 1 << true;
    QTest::newRow("JPEG only") << 1 << 1 << true;
    QTest::newRow("PNG only, no quality updates") << 2 << 2 << false;
}

void TestHybridEncoder::modesChooseTheBlocks()
{
    QFETCH(int, mode);
    QFETCH(int, blockType);
    QFETCH(bool, pending);
    TVKHybridCodec codec;
    // With several threads the first merged rectangle is cut in half, which would add a block to
    // the lists below.
    codec.mpSetMultiThreaded(false);
    codec.mpSetModeAndTileSize(mode, 64);
    TVKScreenGrabberImage image(1);
    QImage picture = noise(256, 128);
    // The left half is flat: RLE in the hybrid mode, like the rest in the other modes.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            picture.setPixel(x, y, qRgb(1, 2, 3));
    gfFillScreenGrabberImage(image, picture);
    const HybridFrame frame = gfReadHybridFrame(codeFrame(codec, image, QRegion(0, 0, 256, 128)));
    QVERIFY(frame.complete);
    // 256 by 128 at 64 is 4 by 2 tiles. In the hybrid mode the four flat ones on the left go out
    // first as RLE, and the four noisy ones follow as one merged JPEG block of 128 by 128. The
    // other modes merge all eight into one block.
    const QList<int> expected = mode == 0 ? QList<int>{0, 0, 0, 0, 1} : QList<int>{blockType};
    QCOMPARE(frame.types(), expected);
    QCOMPARE(frame.blocks.last().rect, mode == 0 ? QRect(128, 0, 128, 128) : QRect(0, 0, 256, 128));
    // PNG is lossless, so it leaves nothing to send again in better quality.
    QCOMPARE(codec.mpGetPendingQualityUpdates().isEmpty(), !pending);
    QCOMPARE(mode == 2 ? codec.mpGetPNGArea() : codec.mpGetJPEGArea(),
             quint32(mode == 0 ? 128 * 128 : 256 * 128));
}

void TestHybridEncoder::jpegAreasAreResentAfterHalfASecond()
{
    FakeClock clock;
    TVKHybridCodec codec;
    codec.mpSetClock(&clock);
    codec.mpSetModeAndTileSize(TVKHybridCodec::ModeJPEG, 128);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, noise(700, 400));
    // The image is 700 wide but 640 are coded, so the last column of cells below is 640 - 600 = 40
    // wide and the last row 400 - 300 = 100 high.
    codeFrame(codec, image, QRegion(0, 0, 640, 400));
    // Cells of at most 300 x 300, row by row.
    QCOMPARE(codec.mpGetPendingQualityUpdates(),
             (QList<QRegion>{QRect(0, 0, 300, 300), QRect(300, 0, 300, 300), QRect(600, 0, 40, 300),
                             QRect(0, 300, 300, 100), QRect(300, 300, 300, 100), QRect(600, 300, 40, 100)}));

    // The same area again 300 ms later keeps only the newer registration.
    clock.mvNow += 300;
    codeFrame(codec, image, QRegion(0, 0, 640, 400));
    // This is 799 ms after the first coding but 499 after the second. Nothing is due yet, so the
    // second registration has replaced the first; one more millisecond reaches 500 and sends
    // everything.
    clock.mvNow += 499;
    codec.mpBeginFrame(700, 400);
    QVERIFY(!codec.mpUpdateQuality(1000, &image));
    QCOMPARE(codec.mpGetOutput()->size(), 8);
    clock.mvNow += 1;
    QVERIFY(codec.mpUpdateQuality(1000, &image));
    const HybridFrame frame = gfReadHybridFrame(*codec.mpGetOutput());
    QCOMPARE(rects(frame),
             (QList<QRect>{QRect(0, 0, 300, 300), QRect(300, 0, 300, 300), QRect(600, 0, 40, 300),
                           QRect(0, 300, 300, 100), QRect(300, 300, 300, 100), QRect(600, 300, 40, 100)}));
    QCOMPARE(frame.types(), (QList<int>{1, 1, 1, 1, 1, 1}));
    QVERIFY(codec.mpGetPendingQualityUpdates().isEmpty());
    // The area is that of this frame alone: the two earlier frames coded the same pixels and do
    // not add to it.
    QCOMPARE(codec.mpGetJPEGArea(), quint32(640 * 400));

    // Tiles that become RLE drop their part of a pending area.
    codec.mpSetModeAndTileSize(TVKHybridCodec::ModeJPEG, 128);
    // 300 by 300 is exactly one cell. The flat strip of 100 by 300 then goes out as RLE, which is
    // exact, and is cut from the cell, leaving x 100 to 299.
    codeFrame(codec, image, QRegion(0, 0, 300, 300));
    gfFillScreenGrabberImage(image, flat(700, 400));
    codec.mpSetModeAndTileSize(TVKHybridCodec::ModeHybrid, 128);
    codeFrame(codec, image, QRegion(0, 0, 100, 300));
    QCOMPARE(codec.mpGetPendingQualityUpdates(), QList<QRegion>{QRegion(100, 0, 200, 300)});
}

void TestHybridEncoder::firstMergedRectangleIsHalved_data()
{
    QTest::addColumn<QRect>("dirty");
    QTest::addColumn<QList<QRect>>("blocks");
    // The first half is rounded down, 5 / 2 = 2, and the second takes the remaining 3.
    QTest::newRow("5x3") << QRect(10, 20, 5, 3) << QList<QRect>{QRect(10, 20, 2, 3), QRect(12, 20, 3, 3)};
    // Taller than wide, so the cut divides the height: 2 rows and 3.
    QTest::newRow("3x5 cut across") << QRect(0, 0, 3, 5)
                                    << QList<QRect>{QRect(0, 0, 3, 2), QRect(0, 2, 3, 3)};
    // 1 / 2 is 0, so the first half is empty and no block is written for it.
    QTest::newRow("1x1, empty half") << QRect(4, 4, 1, 1) << QList<QRect>{QRect(4, 4, 1, 1)};
}

void TestHybridEncoder::firstMergedRectangleIsHalved()
{
    QFETCH(QRect, dirty);
    QFETCH(QList<QRect>, blocks);
    TVKHybridCodec codec;
    codec.mpSetMultiThreaded(true);
    if (!codec.mpIsMultiThreaded())
        QSKIP("one logical processor: the codec never runs multi-threaded");
    codec.mpSetModeAndTileSize(TVKHybridCodec::ModeJPEG, 128);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, noise(64, 64));
    const HybridFrame frame = gfReadHybridFrame(codeFrame(codec, image, dirty));
    QVERIFY(frame.complete);
    QCOMPARE(rects(frame), blocks);
}

void TestHybridEncoder::codedBytesDoNotDependOnTheThreadCount_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("photo");
    QTest::newRow("hybrid, photo") << int(TVKHybridCodec::ModeHybrid) << true;
    QTest::newRow("hybrid, desktop") << int(TVKHybridCodec::ModeHybrid) << false;
    QTest::newRow("JPEG, photo") << int(TVKHybridCodec::ModeJPEG) << true;
    QTest::newRow("PNG, desktop") << int(TVKHybridCodec::ModePNG) << false;
}

// A multi-threaded codec writes the same frames on any number of threads: a whole frame, then a
// region of two rectangles.
void TestHybridEncoder::codedBytesDoNotDependOnTheThreadCount()
{
    QFETCH(int, mode);
    QFETCH(bool, photo);
    const int width = 1280, height = 720;
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image,
                             photo ? gfPhotoFrame(width, height, 3) : gfDesktopFrame(width, height, 3));
    const QRegion region = QRegion(0, 0, width, height);
    const QRegion twoRectangles = QRegion(40, 30, 900, 500) + QRegion(1000, 600, 200, 100);
    // Holds the frames of one thread, which the loop codes first, to measure 2, 3 and 8 threads
    // against. Each count gets a new codec, so its two frames start from the same state.
    QByteArray first[2];
    for (int threads : {1, 2, 3, 8}) {
        TVKHybridCodec codec;
        codec.mpSetMultiThreaded(true);
        codec.mpSetThreadCount(threads);
        codec.mpSetModeAndTileSize(mode, 128);
        const QByteArray frames[2] = {codeFrame(codec, image, region),
                                      codeFrame(codec, image, twoRectangles)};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(gfReadHybridFrame(frames[i]).complete);
            if (threads == 1)
                first[i] = frames[i];
            else
                QCOMPARE(frames[i], first[i]);
        }
    }
}

void TestHybridEncoder::workersRunEveryJobOnce_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("keepAwakeMicroseconds");
    QTest::newRow("2 threads") << 2 << 0;
    QTest::newRow("4 threads, staying awake between batches") << 4 << 100000;
    QTest::newRow("8 threads, staying awake between batches") << 8 << 100000;
}

// Batches back to back, as a frame's RLE and JPEG tiles and the next frame's follow each other: threads
// that stay awake take up the next batch, and none runs a job twice or leaves one out.
void TestHybridEncoder::workersRunEveryJobOnce()
{
    QFETCH(int, threads);
    QFETCH(int, keepAwakeMicroseconds);
    TVKTileWorkers workers(threads, std::chrono::microseconds(keepAwakeMicroseconds));
    QCOMPARE(workers.mpGetThreadCount(), threads);
    for (int batch = 0; batch < 300; ++batch) {
        // Batches of 1 to 40 jobs: some have fewer jobs than there are threads, others many more.
        const int count = 1 + batch % 40;
        // One counter per job, atomic because jobs run on several threads. The lambda refers to
        // runs, which dies with this round, and the counts are read right after mpRun, so mpRun
        // must not return before its last job has ended.
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        workers.mpRun(count, [&](int i) { runs[size_t(i)].fetch_add(1); });
        for (int i = 0; i < count; ++i)
            QCOMPARE(runs[size_t(i)].load(), 1);
    }
}

void TestHybridEncoder::adaptsToJpegAndProbesBack()
{
    FakeClock clock;
    TVKHybridCodec codec;
    codec.mpSetClock(&clock);
    TVKScreenGrabberImage noisy(1), plain(2);
    gfFillScreenGrabberImage(noisy, noise(256, 128));
    gfFillScreenGrabberImage(plain, flat(256, 128));
    // Ten frames of pure JPEG leave the mode alone and the eleventh switches it, without a call
    // that sets the mode.
    for (int i = 0; i < 10; ++i)
        codeFrame(codec, noisy, QRegion(0, 0, 256, 128));
    QCOMPARE(codec.mpGetMode(), 0);
    codeFrame(codec, noisy, QRegion(0, 0, 256, 128));
    QCOMPARE(codec.mpGetMode(), 1);
    QCOMPARE(codec.mpGetAdaptiveJPEGState(), 1);
    QTRY_VERIFY(mvSink->contains(QStringLiteral("Video encoding switches to JPEG mode.")));

    // A probe frame in the hybrid mode every three seconds; six probes that code little as JPEG
    // switch back (the first five only fill the probe history).
    for (int probe = 0; probe < 6; ++probe) {
        // Each round codes three frames. The first, with no time passed, ends in JPEG mode. After
        // 3001 ms the second ends in hybrid mode, and the third comes out as two RLE tiles. The
        // adaptive state stays 1 through five rounds, so their hybrid mode is temporary; the sixth
        // sets the state to 0 and the mode stays hybrid.
        codeFrame(codec, plain, QRegion(0, 0, 256, 128));
        QCOMPARE(codec.mpGetMode(), 1);
        clock.mvNow += 3001;
        codeFrame(codec, plain, QRegion(0, 0, 256, 128));
        QCOMPARE(codec.mpGetMode(), 0);
        const HybridFrame frame = gfReadHybridFrame(codeFrame(codec, plain, QRegion(0, 0, 256, 128)));
        QCOMPARE(frame.types(), (QList<int>{0, 0}));
        QCOMPARE(codec.mpGetAdaptiveJPEGState(), probe < 5 ? 1 : 0);
    }
    QCOMPARE(codec.mpGetMode(), 0);
    QTRY_VERIFY(mvSink->contains(QStringLiteral("Video encoding switches to hybrid mode.")));
}

// Noise again, but each frame changes just 100 * 10 = 1000 pixels. Thirty such frames leave the
// mode alone, where eleven of 256 by 128 switched it.
void TestHybridEncoder::smallChangesDoNotSwitch()
{
    TVKHybridCodec codec;
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, noise(100, 100));
    for (int i = 0; i < 30; ++i)
        codeFrame(codec, image, QRegion(0, 0, 100, 10));
    QCOMPARE(codec.mpGetMode(), 0);
    QCOMPARE(codec.mpGetAdaptiveJPEGState(), 0);
}

void TestHybridEncoder::failedSaveSendsAnEmptyBlockAndStaysPending()
{
    FakeClock clock;
    TVKHybridCodec codec;
    codec.mpSetClock(&clock);
    // Several threads would halve the 65535 pixels into 32767 and 32768, and both would fit in a
    // JPEG. One thread keeps the rectangle whole, so that the save fails.
    codec.mpSetMultiThreaded(false);
    codec.mpSetModeAndTileSize(TVKHybridCodec::ModeJPEG, 4096);
    // JPEG cannot hold images wider than 65500 pixels.
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, flat(65535, 1));
    const HybridFrame failed = gfReadHybridFrame(codeFrame(codec, image, QRegion(0, 0, 65535, 1)));
    QVERIFY(failed.complete);
    QCOMPARE(failed.types(), QList<int>{1});
    QCOMPARE(failed.blocks[0].bytes, QByteArray::fromHex("01"
                                                         "00000000"
                                                         "0000"
                                                         "0000"));
    // The empty block counts with its area, as every block does.
    QCOMPARE(codec.mpGetJPEGArea(), 65535u);
    QTRY_VERIFY(mvSink->contains(QStringLiteral("Could not convert image to jpeg")));
    QVERIFY(!codec.mpGetPendingQualityUpdates().isEmpty());
    // A later frame sends the area, in cells small enough for JPEG.
    clock.mvNow += 500;
    codec.mpBeginFrame(65535, 1);
    QVERIFY(codec.mpUpdateQuality(100, &image));
    const HybridFrame frame = gfReadHybridFrame(*codec.mpGetOutput());
    QVERIFY(frame.complete);
    // 65535 / 300 rounds up to 219 cells. The last starts at 218 * 300 = 65400 and is 65535 -
    // 65400 = 135 wide.
    QCOMPARE(frame.blocks.size(), 219);
    QCOMPARE(frame.blocks.last().rect, QRect(65400, 0, 135, 1));
    QVERIFY(codec.mpGetPendingQualityUpdates().isEmpty());
}

void TestHybridEncoder::unsavableBlocksCountAndLeaveTheQueue_data()
{
    QTest::addColumn<bool>("multiThreaded");
    QTest::newRow("one thread") << false;
    QTest::newRow("several threads") << true;
}

// Pixels of a layout neither writer can save fail every block: each still goes out, empty, and counts
// with its area; a failed quality update is not queued again.
void TestHybridEncoder::unsavableBlocksCountAndLeaveTheQueue()
{
    QFETCH(bool, multiThreaded);
    FakeClock clock;
    TVKHybridCodec codec;
    codec.mpSetClock(&clock);
    codec.mpSetMultiThreaded(multiThreaded);
    codec.mpSetModeAndTileSize(TVKHybridCodec::ModeJPEG, 64);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, noise(600, 64));
    image.mpSetProperties(600, 64, QImage::Format_Invalid);
    const HybridFrame frame = gfReadHybridFrame(codeFrame(codec, image, QRegion(0, 0, 600, 64)));
    QVERIFY(frame.complete);
    // The number of blocks depends on the threads, as the first rectangle may be halved, so it is
    // not checked. Each block must be the 9-byte head alone.
    QVERIFY(!frame.blocks.isEmpty());
    for (const HybridBlock &block : frame.blocks)
        QCOMPARE(block.bytes.size(), 9);
    QCOMPARE(codec.mpGetJPEGArea(), 600u * 64u);
    // 600 by 64 makes two cells of at most 300. The failed first coding still queues them, but the
    // failed update below takes them off, so pixels that cannot be saved are not tried again in
    // each later frame.
    QCOMPARE(codec.mpGetPendingQualityUpdates().size(), 2);

    clock.mvNow += 500;
    codec.mpBeginFrame(600, 64);
    QVERIFY(codec.mpUpdateQuality(100, &image));
    const HybridFrame update = gfReadHybridFrame(*codec.mpGetOutput());
    QVERIFY(update.complete);
    // The two cells at x 0 and 300, each of type 1 with a length of 0.
    QCOMPARE(update.blocks.size(), 2);
    QCOMPARE(update.blocks[0].bytes.toHex(), QByteArray("01"
                                                        "00000000"
                                                        "0000"
                                                        "0000"));
    QCOMPARE(update.blocks[1].bytes.toHex(), QByteArray("01"
                                                        "00000000"
                                                        "012c"
                                                        "0000"));
    QVERIFY(codec.mpGetPendingQualityUpdates().isEmpty());
    QCOMPARE(codec.mpGetJPEGArea(), 600u * 64u);
}

void TestHybridEncoder::unsavableImageBecomesAnEmptyBlock_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("width");
    QTest::newRow("jpeg") << QByteArray("jpeg") << 65501; // JPEG holds at most 65500 pixels a side
    QTest::newRow("png") << QByteArray("png") << 1000001; // the PNG library's limit of a row
}

void TestHybridEncoder::unsavableImageBecomesAnEmptyBlock()
{
    QFETCH(QByteArray, format);
    QFETCH(int, width);
    const bool jpeg = format == "jpeg";
    TVKScreenGrabberImage wide(1);
    // The tile starts at (3, 1) and ends at the image's right edge. With x and y other than 0, the
    // check below shows that an empty block still carries its place.
    gfFillScreenGrabberImage(wide, flat(width + 3, 2));
    QByteArray block;
    StreamCapture standardOutput(stdout);
    const bool saved = jpeg ? gfEncodeJPEGTile(&wide, QRect(3, 1, width, 1), 50, &block)
                            : gfEncodePNGTile(&wide, QRect(3, 1, width, 1), &block);
    const QByteArray printed = standardOutput.text();
    // Restored before the first check, because QtTest reports failures on standard output too, and
    // the report would otherwise be captured.
    standardOutput.restore();
    QVERIFY(!saved);
    // QtTest prints the image library's own warnings to standard output too, before ours.
    QVERIFY2(printed.endsWith("\nCould not convert image to " + format + "\n") ||
                 printed == "Could not convert image to " + format + "\n",
             printed.constData());
    // Type, a length of 0, x and y.
    QCOMPARE(block.toHex(), QByteArray(jpeg ? "01" : "02") + "00000000" + "0003" + "0001");

    // Over a red picture, the empty block draws nothing and the block after it is still read.
    TVKScreenGrabberImage red(1), blue(1);
    gfFillScreenGrabberImage(red, flat(16, 16));
    QImage bluePixels(2, 2, QImage::Format_RGB32);
    bluePixels.fill(Qt::blue);
    gfFillScreenGrabberImage(blue, bluePixels);
    // Two frames for one decoder: the first fills the 16 by 16 picture, the second holds the empty
    // block and then a 2 by 2 blue PNG. If the empty block ended the frame, the blue would be
    // missing; if it painted, other pixels would differ. PNG is lossless, so the comparison can be
    // exact.
    QByteArray first, second;
    gfWriteFrameHeader(&first, 1, 16, 16);
    gfEncodePNGTile(&red, QRect(0, 0, 16, 16), &first);
    gfWriteFrameHeader(&second, 2, 16, 16);
    second += block;
    gfEncodePNGTile(&blue, QRect(0, 0, 2, 2), &second);
    TVKHybridCodec decoder;
    TVKFrameUpdateImage picture;
    QRegion updated;
    decoder.mpDecode(first, &picture, &updated, QRegion(0, 0, 16, 16));
    decoder.mpDecode(second, &picture, &updated, QRegion(0, 0, 16, 16));
    QImage expected = flat(16, 16).convertToFormat(QImage::Format_ARGB32);
    QPainter(&expected).fillRect(0, 0, 2, 2, Qt::blue);
    QCOMPARE(picture.mpGetQImage().convertToFormat(QImage::Format_ARGB32), expected);
}

// Once set, the caller's array receives the frame: 8 bytes rather than 14 show that the 6 of its
// old text were cleared first. With nullptr the codec goes back to an array of its own, which is
// empty, and leaves the caller's as it was. callers is destroyed before codec, so unsetting it
// also keeps the codec from holding a dangling pointer.
void TestHybridEncoder::outputOwnership()
{
    TVKHybridCodec codec;
    QCOMPARE(codec.mpGetName(), QStringLiteral("HYBRID"));
    QByteArray callers("caller");
    codec.mpSetOutput(&callers);
    codec.mpBeginFrame(16, 16);
    QCOMPARE(callers.size(), 8);
    codec.mpSetOutput(nullptr);
    QVERIFY(codec.mpGetOutput() != &callers);
    QVERIFY(codec.mpGetOutput()->isEmpty());
    QCOMPARE(callers.size(), 8);
}

QTEST_MAIN(TestHybridEncoder)
#include "tst_HybridEncoder.moc"
