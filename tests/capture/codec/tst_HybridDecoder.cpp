/*
 * Feeds the hybrid decoder frames from the codec's own encoder and frames built byte by byte, then
 * checks the painted picture, the updated region and the number of warnings. A frame is an 8-byte
 * header followed by blocks: type 0 is RLE, 1 is JPEG and 2 is PNG. Small builders write these
 * bytes, broken ones included, and decode runs them into a picture that the caller keeps between
 * frames. RLE is compared exactly with the source, JPEG by its mean error, and outside tools
 * confirm the image blocks. A log sink is attached around each test to count warnings.
 */
#include "CapturingLogSink.h"
#include "FrameGenerator.h"
#include "HybridFrameReader.h"
#include "RLE_Block.h"
#include "TVKFrameUpdateImage.h"
#include "TVKHybridCodec.h"
#include "TVKScreenGrabberImage.h"
#include "TempDir.h"

#include <QPainter>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstring>

namespace {
// Big-endian bytes, highest first: be(1280, 2) shifts by 8 and then by 0 and gives 05 00.
QByteArray be(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (i * 8)) & 0xFF));
    return out;
}

QByteArray header(quint16 width, quint16 height)
{
    return be(42, 4) + be(width, 2) + be(height, 2);
}

// An RLE block exactly as given, whether or not it makes sense.
QByteArray rleBlock(QRect rect, const QList<quint32> &colors, const QList<QPair<int, int>> &spans,
                    int countByte = -1)
{
    // The head takes 10 bytes, each colour 4, the span count 2 and each span 2, so one colour with
    // one span makes 18 bytes. countByte can claim another number of colours than really follow.
    QByteArray out = be(0, 1) + be(rect.x(), 2) + be(rect.y(), 2) + be(rect.width(), 2) +
                     be(rect.height(), 2) + be(countByte >= 0 ? countByte : colors.size() & 0xFF, 1);
    for (quint32 color : colors)
        out += be(color, 4);
    out += be(spans.size(), 2);
    // A span is a colour index and a run length of one byte each, so a run of 256 pixels needs two
    // spans: {0, 255}, {0, 1}.
    for (const auto &span : spans)
        out += be(span.first, 1) + be(span.second, 1);
    return out;
}

// Codes the whole image as one tile, which gives the block an x and y of 0, and then overwrites
// them with the wanted place. In the 9-byte head the type is byte 0, the length bytes 1 to 4, and
// x and y bytes 5 to 8.
QByteArray imageBlock(int type, const QImage &image, QPoint at)
{
    TVKScreenGrabberImage frame(1);
    gfFillScreenGrabberImage(frame, image);
    QByteArray block;
    const QRect rect(QPoint(0, 0), image.size());
    if (type == 1)
        gfEncodeJPEGTile(&frame, rect, 90, &block);
    else
        gfEncodePNGTile(&frame, rect, &block);
    // Move the block to its place in the frame: x and y follow the type and length.
    block.replace(5, 4, be(at.x(), 2) + be(at.y(), 2));
    return block;
}

// The answer is a deep copy, so a later decode into the same picture cannot change it.
QImage decode(TVKHybridCodec &codec, const QByteArray &frame, TVKFrameUpdateImage &picture,
              const QRegion &clip, QRegion *updated = nullptr)
{
    QRegion region;
    codec.mpDecode(frame, &picture, updated ? updated : &region, clip);
    return picture.mpGetQImage().copy();
}

// Peak signal-to-noise ratio in dB, from the mean squared error of three bytes per pixel; the
// fourth is skipped. Both images need 4 bytes per pixel and must cover the region. An error of 8
// in every channel gives 10 * log10(65025 / 64), about 30.1, so the tests' limit of 30 allows
// roughly that much.
double psnr(const QImage &a, const QImage &b, const QRegion &region)
{
    double sum = 0, pixels = 0;
    for (const QRect &rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const uchar *p = a.constScanLine(y) + rect.left() * 4;
            const uchar *q = b.constScanLine(y) + rect.left() * 4;
            for (int x = 0; x < rect.width(); ++x, p += 4, q += 4) {
                for (int c = 0; c < 3; ++c) {
                    const int d = p[c] - q[c];
                    sum += d * d;
                }
            }
        }
        pixels += double(rect.width()) * rect.height();
    }
    const double mse = sum / (3.0 * pixels);
    // Equal pixels would divide by zero, so 99 stands for a perfect match. An empty region gives 0
    // / 0, a NaN, which fails a >= check.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

bool samePixels(const QImage &a, const QImage &b, const QRect &rect)
{
    return a.copy(rect).convertToFormat(QImage::Format_RGB32) ==
           b.copy(rect).convertToFormat(QImage::Format_RGB32);
}

// A text desktop with a photo window: both RLE and JPEG blocks.
QImage mixedScreen(int width, int height, int index)
{
    QImage image = gfDesktopFrame(width, height, index);
    QPainter painter(&image);
    painter.drawImage(width / 2, height / 3, gfPhotoFrame(width / 3, height / 3, index));
    return image;
}

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return QByteArray();
    return process.readAllStandardOutput();
}

// djpeg's binary PPM as an image.
QImage fromPpm(const QByteArray &ppm)
{
    QImage image;
    image.loadFromData(ppm, "PPM");
    return image;
}

// Decodes the frame's image blocks with tools we did not write (djpeg for JPEG, ffmpeg for PNG) and
// answers how many of them showed exactly the pixels our decoder painted; -1 at the first mismatch.
int checkWithReferenceDecoders(const QByteArray &frame, const QImage &decoded, const TempDir &dir, int limit)
{
    int checked = 0;
    for (const HybridBlock &block : gfReadHybridFrame(frame).blocks) {
        if (block.type == 0 || checked == limit)
            continue;
        const QString file = dir.write(QStringLiteral("block%1").arg(checked++), block.imageData);
        QImage reference;
        if (block.type == 1) {
            reference = fromPpm(runTool(QStringLiteral("djpeg"), {"-pnm", file}));
        } else {
            const QByteArray raw = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f",
                                                                      "rawvideo", "-pix_fmt", "bgra", "-"});
            // bgra is the byte order of a Format_RGB32 pixel in little-endian memory. The QImage
            // merely borrows raw's bytes, so copy must take them before raw goes out of scope. A
            // wrong byte count leaves reference null, and the size check below answers -1.
            if (raw.size() == block.rect.width() * block.rect.height() * 4)
                reference = QImage(reinterpret_cast<const uchar *>(raw.constData()), block.rect.width(),
                                   block.rect.height(), QImage::Format_RGB32)
                                .copy();
        }
        if (reference.size() != block.rect.size() ||
            !samePixels(decoded.copy(block.rect), reference, reference.rect()))
            return -1;
    }
    return checked;
}

// python3's zlib on the stream after the 4-byte length.
QByteArray inflateWithPython(const QByteArray &frame)
{
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {"-c", "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"});
    if (!python.waitForStarted())
        return QByteArray();
    // The first 4 bytes are the unpacked length that comes before the zlib stream; Python wants
    // the stream alone. Closing the write channel gives its read() the end of input, without which
    // it would wait for more.
    python.write(frame.mid(4));
    python.closeWriteChannel();
    python.waitForFinished();
    return python.readAllStandardOutput();
}

int warnings(const CapturingLogSink *sink)
{
    int count = 0;
    for (const QString &line : sink->messages())
        count += line.startsWith(QLatin1String("Hybrid frame"));
    return count;
}
} // namespace

class TestHybridDecoder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void referenceDecodersSeeTheSamePixels();
    void startsBlackAndResetsOnSizeChange();
    void clipRegionLimitsRleAndJpegOnly();
    void badBlockStopsTheFrame_data();
    void badBlockStopsTheFrame();
    void manySpansDecode();
    void declaredSizeBeyondTheFrameIsRefused();
    void truncationAtEveryOffset();
    void sequenceOfChangesStaysFaithful();

private:
    CapturingLogSink *mvSink = nullptr;
};

// QtTest calls init and cleanup around each row of a data-driven test, so each row attaches its
// own sink.
void TestHybridDecoder::init()
{
    mvSink = CapturingLogSink::attach(0);
}

void TestHybridDecoder::cleanup()
{
    mvSink->detach();
}

void TestHybridDecoder::roundTrip_data()
{
    QTest::addColumn<bool>("multiThreaded");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("single-threaded") << false << false;
    QTest::newRow("multi-threaded") << true << false;
    QTest::newRow("compressed") << false << true;
    QTest::newRow("multi-threaded, compressed") << true << true;
}

void TestHybridDecoder::roundTrip()
{
    QFETCH(bool, multiThreaded);
    QFETCH(bool, compressed);
    const QImage source = mixedScreen(960, 540, 0);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, source);
    TVKHybridCodec encoder, decoder;
    // The decoder is told whether frames are compressed, just as the encoder is: a compressed
    // frame begins with its unpacked length where a plain one has the frame number.
    for (TVKHybridCodec *codec : {&encoder, &decoder}) {
        codec->mpSetMultiThreaded(multiThreaded);
        codec->mpSetCompressionEnabled(compressed);
    }
    encoder.mpBeginFrame(960, 540);
    encoder.mpEncode(0, &image, QRect(0, 0, 960, 540));
    encoder.mpEndFrame();
    TVKHybridCodec reader;
    const HybridFrame frame =
        gfReadHybridFrame(compressed ? qUncompress(*encoder.mpGetOutput()) : *encoder.mpGetOutput());
    QVERIFY(frame.types().contains(0));
    QVERIFY(frame.types().contains(1));

    TVKFrameUpdateImage picture;
    QRegion updated;
    const QImage decoded = decode(decoder, *encoder.mpGetOutput(), picture, QRect(0, 0, 960, 540), &updated);
    QCOMPARE(updated, QRegion(0, 0, 960, 540));
    QCOMPARE(decoded.size(), source.size());
    QRegion jpeg;
    for (const HybridBlock &block : frame.blocks) {
        if (block.type == 0)
            QVERIFY(samePixels(decoded, source, block.rect));
        else
            jpeg += block.rect;
    }
    const double jpegPsnr = psnr(decoded, source, jpeg);
    QVERIFY2(jpegPsnr >= 30.0, qPrintable(QString::number(jpegPsnr)));
    QCOMPARE(warnings(mvSink), 0);
}

void TestHybridDecoder::referenceDecodersSeeTheSamePixels()
{
    TempDir dir;
    const QImage source = mixedScreen(640, 360, 1);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, source);
    // Hybrid frames bring JPEG blocks to djpeg, PNG frames bring PNG blocks to ffmpeg. The limit
    // of 1000 is far above the 15 tiles of 640 by 360 at 128. Asking for more than 0 catches both
    // a mismatch, -1, and a frame without image blocks.
    for (int mode : {TVKHybridCodec::ModeHybrid, TVKHybridCodec::ModePNG}) {
        TVKHybridCodec encoder, decoder;
        encoder.mpSetModeAndTileSize(mode, 128);
        encoder.mpBeginFrame(640, 360);
        encoder.mpEncode(0, &image, QRect(0, 0, 640, 360));
        encoder.mpEndFrame();
        TVKFrameUpdateImage picture;
        const QImage decoded = decode(decoder, *encoder.mpGetOutput(), picture, QRect(0, 0, 640, 360));
        QVERIFY(checkWithReferenceDecoders(*encoder.mpGetOutput(), decoded, dir, 1000) > 0);
    }
}

// A header alone is a valid frame. The first one paints everything black and reports the whole
// picture as updated. Another of the same size leaves the pixels alone, so the 2 by 2 block at
// (10, 10) survives it. A new size starts from black again.
void TestHybridDecoder::startsBlackAndResetsOnSizeChange()
{
    TVKHybridCodec decoder;
    TVKFrameUpdateImage picture;
    QRegion updated;
    QImage decoded = decode(decoder, header(1280, 720), picture, QRect(0, 0, 1280, 720), &updated);
    QCOMPARE(decoded.size(), QSize(1280, 720));
    QCOMPARE(decoded.pixel(0, 0), 0xFF000000u);
    QCOMPARE(decoded.pixel(1279, 719), 0xFF000000u);
    QCOMPARE(updated, QRegion(0, 0, 1280, 720));
    QCOMPARE(decoder.mpGetFrameNumber(), 42u);

    decoded = decode(decoder, header(1280, 720) + rleBlock(QRect(10, 10, 2, 2), {0xFF336699}, {{0, 4}}),
                     picture, QRect(0, 0, 1280, 720));
    QCOMPARE(decoded.pixel(11, 11), 0xFF336699u);
    decoded = decode(decoder, header(1280, 720), picture, QRect(0, 0, 1280, 720));
    QCOMPARE(decoded.pixel(11, 11), 0xFF336699u);
    decoded = decode(decoder, header(640, 480), picture, QRect(0, 0, 640, 480), &updated);
    QCOMPARE(decoded.size(), QSize(640, 480));
    QCOMPARE(decoded.pixel(11, 11), 0xFF000000u);
    QCOMPARE(updated, QRegion(0, 0, 640, 480));
}

// The same frame is decoded with an empty clip and with the whole picture. Under the empty clip
// the RLE and JPEG places stay black, while the PNG block is painted all the same. JPEG red is
// checked within a range because that coding is lossy.
void TestHybridDecoder::clipRegionLimitsRleAndJpegOnly()
{
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QByteArray frame = header(100, 50) +
                             rleBlock(QRect(0, 0, 16, 16), {0xFF00FF00}, {{0, 255}, {0, 1}}) +
                             imageBlock(1, red, QPoint(30, 0)) + imageBlock(2, red, QPoint(60, 0));
    TVKHybridCodec clipped, whole;
    TVKFrameUpdateImage picture1, picture2;
    const QImage none = decode(clipped, frame, picture1, QRegion());
    QCOMPARE(none.pixel(5, 5), 0xFF000000u);
    QCOMPARE(none.pixel(35, 5), 0xFF000000u);
    QCOMPARE(none.pixel(65, 5), 0xFFFF0000u);
    const QImage all = decode(whole, frame, picture2, QRect(0, 0, 100, 50));
    QCOMPARE(all.pixel(5, 5), 0xFF00FF00u);
    QVERIFY(qRed(all.pixel(35, 5)) > 240 && qGreen(all.pixel(35, 5)) < 16);
    QCOMPARE(all.pixel(65, 5), 0xFFFF0000u);
}

void TestHybridDecoder::badBlockStopsTheFrame_data()
{
    QTest::addColumn<QByteArray>("bad");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QByteArray jpeg = imageBlock(1, red, QPoint(20, 0));
    // The claimed length runs about 1000 bytes too far, well past the 18 bytes of the good block
    // that follows.
    QTest::newRow("lying length") << jpeg.left(1) + be(jpeg.size() + 1000, 4) + jpeg.mid(5);
    // 0xFFFFFFFE is -2 as a signed 32-bit number, and adding a position to it can wrap around, so
    // an end-of-data check done in 32 bits could let it through.
    QTest::newRow("length near 2^32") << jpeg.left(1) + be(0xFFFFFFFE, 4) + jpeg.mid(5);
    // The type and one length byte. The other three come from the start of the following block, 00
    // 00 28, which makes a length of 40 with fewer bytes than that left.
    QTest::newRow("length cut off") << QByteArray::fromHex("0100");
    QTest::newRow("span index past the colours") << rleBlock(QRect(20, 0, 2, 2), {1, 2}, {{2, 4}});
    // 3 + 2 pixels are one more than the 4 of a 2 by 2 tile.
    QTest::newRow("spans past the tile") << rleBlock(QRect(20, 0, 2, 2), {1}, {{0, 3}, {0, 2}});
    QTest::newRow("zero width") << rleBlock(QRect(20, 0, 0, 2), {1}, {{0, 1}});
    // The count byte claims 10 colours, which take 40 bytes. The block has 22 bytes, so left(30)
    // keeps it whole; behind its 10-byte head come 12 bytes and the 18 of the next block, 30 in
    // all.
    QTest::newRow("colours cut off") << rleBlock(QRect(20, 0, 2, 2), {1, 2}, {{0, 4}}, 10).left(30);
    // Cutting 22 bytes to 20 removes the third span. The next block's first two bytes, 00 00, take
    // its place as a span of no pixels, so 2 of the 4 pixels are covered.
    QTest::newRow("spans cut off") << rleBlock(QRect(20, 0, 2, 2), {1}, {{0, 1}, {0, 1}, {0, 2}}).left(20);
}

// A good block, a bad one and another good one: the first stays painted, the last is not painted,
// and the frame logs one warning. The updated region is still the whole picture, as this is the
// decoder's first frame.
void TestHybridDecoder::badBlockStopsTheFrame()
{
    QFETCH(QByteArray, bad);
    const QByteArray good = rleBlock(QRect(0, 0, 4, 4), {0xFF0000FF}, {{0, 16}});
    const QByteArray after = rleBlock(QRect(40, 0, 4, 4), {0xFF00FF00}, {{0, 16}});
    TVKHybridCodec decoder;
    TVKFrameUpdateImage picture;
    QRegion updated;
    const QImage decoded =
        decode(decoder, header(64, 16) + good + bad + after, picture, QRect(0, 0, 64, 16), &updated);
    QCOMPARE(decoded.pixel(3, 3), 0xFF0000FFu);
    QCOMPARE(decoded.pixel(41, 1), 0xFF000000u);
    QCOMPARE(updated, QRegion(0, 0, 64, 16));
    QTRY_COMPARE(warnings(mvSink), 1);
    // QTRY_COMPARE ends as soon as the first warning is there, so this short wait gives a second
    // one time to show up.
    QTest::qWait(20);
    QCOMPARE(warnings(mvSink), 1);
}

void TestHybridDecoder::manySpansDecode()
{
    // 40000 spans of alternating colours: more than a 16-bit capacity could double to.
    QImage source(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            source.setPixel(x, y, (x + y * 200) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 128));
    QList<QPair<int, int>> spans;
    // Span i covers pixel i alone, and its index i % 2 matches the painting above: 0 is dark blue,
    // 1 is white. The count of 40000 still fits its 2-byte field, which ends at 65535.
    for (int i = 0; i < 40000; ++i)
        spans << qMakePair(i % 2, 1);
    TVKHybridCodec decoder;
    TVKFrameUpdateImage picture;
    const QImage decoded =
        decode(decoder, header(200, 200) + rleBlock(source.rect(), {0xFF000080, 0xFFFFFFFF}, spans), picture,
               source.rect());
    QVERIFY(samePixels(decoded, source, source.rect()));
    QTest::qWait(20);
    QCOMPARE(warnings(mvSink), 0);
}

void TestHybridDecoder::declaredSizeBeyondTheFrameIsRefused()
{
    // A 16 by 16 frame that declares 200 MB: refused before anything is allocated for it. The same
    // frame with its true size decodes, and so does a 16 by 16 frame declaring just what it may.
    const QByteArray plain = header(16, 16) + rleBlock(QRect(0, 0, 4, 4), {0xFF0000FF}, {{0, 16}});
    const QByteArray compressed = qCompress(plain);
    TVKHybridCodec decoder;
    decoder.mpSetCompressionEnabled(true);
    TVKFrameUpdateImage picture;
    // The length alone is replaced, by 200 * 1024 * 1024 = 209715200. The zlib stream behind it is
    // unchanged, and the same decoder must still take the next frame.
    decode(decoder, be(200 * 1024 * 1024, 4) + compressed.mid(4), picture, QRect(0, 0, 16, 16));
    QTRY_COMPARE(warnings(mvSink), 1);
    QVERIFY(mvSink->contains(QStringLiteral("declares 209715200 bytes, more than a 16 by 16 frame holds")));

    const QImage decoded = decode(decoder, compressed, picture, QRect(0, 0, 16, 16));
    QCOMPARE(decoded.pixel(3, 3), 0xFF0000FFu);
    QTest::qWait(20);
    QCOMPARE(warnings(mvSink), 1);
}

void TestHybridDecoder::truncationAtEveryOffset()
{
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(qRgb(10, 200, 30));
    const QByteArray blocks[] = {rleBlock(QRect(0, 0, 4, 4), {0xFF102030, 0xFF405060}, {{0, 8}, {1, 8}}),
                                 imageBlock(2, tile, QPoint(8, 0)), imageBlock(1, tile, QPoint(16, 0))};
    QByteArray frame = header(32, 8);
    QList<int> boundaries{frame.size()};
    for (const QByteArray &block : blocks) {
        frame += block;
        boundaries << frame.size();
    }
    TVKHybridCodec decoder;
    TVKFrameUpdateImage picture;
    // One decoder gets every prefix, from 0 bytes to one byte short of the frame. Of the 4
    // boundaries, the last is the full size and is not reached, so 3 cuts, the first at 8 and 32
    // bytes, leave a well-formed frame and no warning.
    for (int size = 0; size < frame.size(); ++size)
        decode(decoder, frame.left(size), picture, QRect(0, 0, 32, 8));
    // Every cut but those between blocks leaves a bad header or a bad block.
    QTRY_COMPARE(warnings(mvSink), frame.size() - (boundaries.size() - 1));
}

// 120 compressed 1080p frames, text then a moving photo, each coded with its changed rows as the
// dirty region, decoded back: RLE exact, JPEG close, nothing lost between frames; zlib, djpeg and
// ffmpeg agree with our reading of the first text frame (all RLE) and the first moving photo frame.
void TestHybridDecoder::sequenceOfChangesStaysFaithful()
{
    const int width = 1920, height = 1080, frames = 120;
    TVKHybridCodec encoder, decoder;
    for (TVKHybridCodec *codec : {&encoder, &decoder}) {
        codec->mpSetMultiThreaded(true);
        codec->mpSetCompressionEnabled(true);
    }
    TempDir dir;
    TVKScreenGrabberImage image(1);
    TVKFrameUpdateImage picture;
    QImage previous;
    double worst = 99;
    for (int i = 0; i < frames; ++i) {
        const QImage source =
            i < frames / 2 ? gfDesktopFrame(width, height, i) : gfPhotoFrame(width, height, i);
        gfFillScreenGrabberImage(image, source);
        QRegion dirty;
        // Strips of 32 rows; 1080 leaves 24 for the last. Without a previous frame each strip is
        // dirty. A strip is compared as one piece of memory, as a QImage's scan lines lie one
        // after the other.
        for (int y = 0; y < height; y += 32) {
            const int rows = qMin(32, height - y);
            if (previous.isNull() || memcmp(previous.constScanLine(y), source.constScanLine(y),
                                            size_t(source.bytesPerLine()) * rows))
                dirty += QRect(0, y, width, rows);
        }
        encoder.mpSetFrameNumber(quint32(i));
        encoder.mpBeginFrame(width, height);
        encoder.mpEncode(0, &image, dirty);
        encoder.mpUpdateQuality(10, &image);
        encoder.mpEndFrame();
        const QImage decoded = decode(decoder, *encoder.mpGetOutput(), picture, QRect(0, 0, width, height));
        QCOMPARE(decoder.mpGetFrameNumber(), quint32(i));
        const QByteArray plain = qUncompress(*encoder.mpGetOutput());
        // The photo begins at frame 60, so 61 is the first that moves within it. Frame 0 may have
        // no image blocks, hence 0 is enough there; a mismatch, -1, fails in both.
        if (i == 0 || i == frames / 2 + 1) {
            QCOMPARE(inflateWithPython(*encoder.mpGetOutput()), plain);
            const int checked = checkWithReferenceDecoders(plain, decoded, dir, 12);
            QVERIFY2(checked >= (i == 0 ? 0 : 1),
                     qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(checked)));
        }
        for (const HybridBlock &block : gfReadHybridFrame(plain).blocks) {
            if (block.type == 0)
                QVERIFY(samePixels(decoded, source, block.rect));
        }
        // Measures the whole picture at frames 29, 59, 89 and 119, so an area lost in an earlier
        // frame and not coded since would still count.
        if (i % 30 == 29)
            worst = qMin(worst, psnr(decoded, source, QRect(0, 0, width, height)));
        previous = source;
    }
    QVERIFY2(worst >= 30.0, qPrintable(QString::number(worst)));
}

QTEST_MAIN(TestHybridDecoder)
#include "tst_HybridDecoder.moc"
