#include "CapturingLogSink.h"
#include "FrameGenerator.h"
#include "RLE_Block.h"
#include "RleBlockReader.h"
#include "TVKScreenGrabberImage.h"

#include <QTest>

namespace {
QRgb paletteColour(int i)
{
    return qRgb(i & 255, (255 - i) & 255, ((i * 7) & 255) ^ ((i >> 8) * 0x55));
}

// Every pixel differs from the one before it (also across row ends), drawn from `colors` colours.
QImage noise(int width, int height, int noiseRows, int colors = 256)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(paletteColour(0));
    for (int y = 0; y < noiseRows; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = (y * width + x) % colors;
            image.setPixel(x, y, paletteColour(i));
        }
    }
    return image;
}

// The picture with the fourth byte of every 32-bit pixel different from its neighbour's; it is no
// part of the colour.
QImage withChangingFourthByte(QImage picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        uchar *row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            row[4 * x + 3] = uchar(x + y);
    }
    return picture;
}

bool encode(const QImage &picture, const QRect &tile, QByteArray *output)
{
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, picture);
    return gfEncodeRLETile(&image, tile, output);
}
} // namespace

class TestRLETileCoder : public QObject
{
    Q_OBJECT
private slots:
    // First: the pool is process-wide and logs only while it grows.
    void poolLogsCreationAndGrowth();
    void oneColourGivesFullSpans_data();
    void oneColourGivesFullSpans();
    void colourTableInOrderOfAppearance_data();
    void colourTableInOrderOfAppearance();
    void givesUpWithoutTouchingOutput_data();
    void givesUpWithoutTouchingOutput();
    void nothingToCode();
};

void TestRLETileCoder::poolLogsCreationAndGrowth()
{
    CapturingLogSink *sink = CapturingLogSink::attach(0);
    QByteArray output;
    QVERIFY(encode(noise(16, 16, 0), QRect(0, 0, 16, 16), &output));
    QTRY_COMPARE(sink->messages().size(), 4);
    QCOMPARE(sink->messages(),
             QStringList({"Created new RLE_Block. Total number: 1.", "Expanding RLE block.",
                          " --> Allocating 1024 bytes for colors.", " --> Allocating 512 bytes for spans."}));
    sink->clear();
    QVERIFY(encode(noise(20, 20, 20, 10), QRect(0, 0, 20, 20), &output));
    QTRY_COMPARE(sink->messages().size(), 3);
    QCOMPARE(sink->messages(), QStringList({"Expanding RLE block.", " --> Allocating 2048 bytes for colors.",
                                            " --> Allocating 1024 bytes for spans."}));
    sink->clear();
    QVERIFY(encode(noise(20, 20, 20, 10), QRect(0, 0, 20, 20), &output));
    QTest::qWait(20);
    QCOMPARE(sink->messages(), QStringList());
    sink->detach();
}

void TestRLETileCoder::oneColourGivesFullSpans_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<int>>("lengths");
    QTest::newRow("1x1") << QSize(1, 1) << QVector<int>{1};
    QTest::newRow("run of 300") << QSize(300, 1) << QVector<int>{255, 45};
    QTest::newRow("4 wide runs across rows") << QSize(4, 63) << QVector<int>{252};
    QTest::newRow("4x64") << QSize(4, 64) << QVector<int>{255, 1};
    QVector<int> full(64, 255);
    full << 16384 - 64 * 255;
    QTest::newRow("128x128") << QSize(128, 128) << full;
}

void TestRLETileCoder::oneColourGivesFullSpans()
{
    QFETCH(QSize, size);
    QFETCH(QVector<int>, lengths);
    QImage picture(size.width() + 3, size.height() + 2, QImage::Format_RGB32);
    picture.fill(qRgb(0x12, 0x34, 0x56));
    QByteArray output;
    QVERIFY(encode(picture, QRect(QPoint(3, 2), size), &output));
    const RleBlockFields block = gfReadRleBlock(output);
    QVERIFY(block.complete);
    QCOMPARE(block.type, quint8(0));
    QCOMPARE(QRect(block.x, block.y, block.width, block.height), QRect(QPoint(3, 2), size));
    QCOMPARE(block.colors, QVector<quint32>{0xFF123456});
    QVector<int> seen;
    for (const auto &span : block.spans) {
        QCOMPARE(span.first, quint8(0));
        seen << span.second;
    }
    QCOMPARE(seen, lengths);
}

void TestRLETileCoder::colourTableInOrderOfAppearance_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("32-bit") << QImage::Format_RGB32;
    QTest::newRow("24-bit") << QImage::Format_RGB888;
}

void TestRLETileCoder::colourTableInOrderOfAppearance()
{
    QFETCH(QImage::Format, format);
    // 256 colours, one per pixel of a 16x16 tile, then the first colour again in a 17th row.
    QImage picture = noise(16, 17, 16);
    for (int x = 0; x < 16; ++x)
        picture.setPixel(x, 16, paletteColour(x == 5 ? 0 : 1));
    picture = picture.convertToFormat(format);
    QByteArray output;
    QVERIFY(encode(picture, QRect(0, 0, 16, 17), &output));
    const RleBlockFields block = gfReadRleBlock(output);
    QVERIFY(block.complete);
    QCOMPARE(block.countByte, quint8(0));
    QCOMPARE(block.colors.size(), 256);
    QCOMPARE(block.colors[0], 0xFF000000u | (0u << 16) | (255u << 8) | 0u);
    QCOMPARE(block.colors[1], 0xFF000000u | (1u << 16) | (254u << 8) | 7u);
    QCOMPARE(block.spans.size(), 256 + 3);
    QCOMPARE(block.spans[255], qMakePair(quint8(255), quint8(1)));
    QCOMPARE(block.spans[256], qMakePair(quint8(1), quint8(5)));
    QCOMPARE(block.spans[257], qMakePair(quint8(0), quint8(1)));
    QCOMPARE(block.spans[258], qMakePair(quint8(1), quint8(10)));
}

void TestRLETileCoder::givesUpWithoutTouchingOutput_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("coded");
    QTest::newRow("257 colours") << noise(128, 128, 128, 257) << false;
    QTest::newRow("128x128 noise, forecast") << noise(128, 128, 128) << false;
    // The first row checked beyond half of the tile is 66: 46 noisy rows already overrun the forecast
    // there, 45 do not, and neither overruns the budget once the tile is coded to the end.
    QTest::newRow("46 noisy rows, forecast at row 66") << noise(128, 128, 46) << false;
    QTest::newRow("45 noisy rows") << noise(128, 128, 45) << true;
    QTest::newRow("46 noisy rows, 24-bit")
        << noise(128, 128, 46).convertToFormat(QImage::Format_RGB888) << false;
    QTest::newRow("45 noisy rows, 24-bit")
        << noise(128, 128, 45).convertToFormat(QImage::Format_RGB888) << true;
    QTest::newRow("45 noisy rows, fourth byte changing")
        << withChangingFourthByte(noise(128, 128, 45)) << true;
    QTest::newRow("50 wide never on size") << noise(50, 128, 128) << true;
    QTest::newRow("50 high never on size") << noise(128, 50, 50) << true;
    QTest::newRow("51x51 may give up") << noise(51, 51, 51) << false;
    // 70000 spans do not fit the 16-bit span count.
    QTest::newRow("more spans than a block carries") << noise(50, 1400, 1400) << false;
}

void TestRLETileCoder::givesUpWithoutTouchingOutput()
{
    QFETCH(QImage, picture);
    QFETCH(bool, coded);
    QByteArray output("before");
    QCOMPARE(encode(picture, picture.rect(), &output), coded);
    if (coded)
        QVERIFY(gfReadRleBlock(output.mid(6)).complete);
    else
        QCOMPARE(output, QByteArray("before"));
}

void TestRLETileCoder::nothingToCode()
{
    QByteArray output("x");
    QVERIFY(encode(noise(8, 8, 8), QRect(), &output));
    QVERIFY(gfEncodeRLETile(nullptr, QRect(0, 0, 8, 8), &output));
    gfWriteRLEBlock(nullptr, &output);
    QCOMPARE(output, QByteArray("x"));
}

QTEST_MAIN(TestRLETileCoder)
#include "tst_RLETileCoder.moc"
