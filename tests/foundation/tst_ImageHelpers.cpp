/*
 * Tests the free image functions: finding changed regions, splitting masks into rectangles,
 * fitting and rounding sizes, copying pixels and handling alpha. Most tests are table driven, with
 * a _data function supplying rows for the function of the same name. Random input comes from
 * generators with fixed seeds, so a failure repeats on the next run. Where a function writes into
 * a buffer, the tests also check the bytes it must leave alone.
 */
#include "TVKImageHelpers.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <vector>

Q_DECLARE_METATYPE(QList<QPoint>)

namespace {

// Mirrors the row layout the detector expects: 4-byte pixels need no padding, 3-byte rows are
// rounded up to a multiple of four, so 1001 pixels take 3004 bytes.
int bytesPerLineOf(int width, int bytesPerPixel)
{
    const int row = width * bytesPerPixel;
    return bytesPerPixel == 4 ? row : (row + 3) / 4 * 4;
}

// Two equal frames of random pixels; the padding bytes at the end of each row differ between
// them, since the detector must never look at them.
struct FramePair
{
    FramePair(int width, int height, int bytesPerPixel)
        : width(width), height(height), bytesPerPixel(bytesPerPixel),
          bytesPerLine(bytesPerLineOf(width, bytesPerPixel)), previous(size_t(bytesPerLine) * height),
          current(previous.size())
    {
        // Rounded up to whole words, so the copy below never reads past the end of the noise.
        std::vector<quint32> noise((previous.size() + 3) / 4);
        QRandomGenerator(7).fillRange(noise.data(), qsizetype(noise.size()));
        std::memcpy(previous.data(), noise.data(), previous.size());
        current = previous;
        const int rowLength = width * bytesPerPixel;
        for (int y = 0; y < height; ++y) {
            for (int x = rowLength; x < bytesPerLine; ++x)
                current[size_t(y) * bytesPerLine + x] ^= 0xFF;
        }
    }
    // Changes the last byte of a pixel, so a comparison that stops short of it misses the change.
    void change(QPoint pixel)
    {
        // The XOR flips one bit, so changing the same pixel twice would restore it; a test must
        // list each pixel once.
        current[size_t(pixel.y()) * bytesPerLine + pixel.x() * bytesPerPixel + bytesPerPixel - 1] ^= 1;
    }
    QRegion differences() const
    {
        return gfFindDifferences(32, previous.data(), current.data(), width, height, bytesPerPixel);
    }

    // The declaration order matters: members are initialised in this order, and the constructor
    // sizes previous from bytesPerLine and current from previous.
    int width, height, bytesPerPixel, bytesPerLine;
    std::vector<uchar> previous, current;
};

// Mask from rows of '1' and '0'.
std::vector<uchar> maskFrom(const QStringList &rows)
{
    // Cells are stored row after row without padding, so the column count is also the distance
    // between rows.
    std::vector<uchar> mask;
    for (const QString &row : rows) {
        for (QChar cell : row)
            mask.push_back(cell == '1');
    }
    return mask;
}

// Fills whole scan lines, padding included, so no byte of the image is left uninitialised.
QImage filledImage(QImage::Format format, int width, int height, uchar byte)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        std::memset(image.scanLine(y), byte, image.bytesPerLine());
    return image;
}

} // namespace

class TestImageHelpers : public QObject
{
    Q_OBJECT
private slots:
    void findDifferences_data()
    {
        QTest::addColumn<int>("bytesPerPixel");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<QPoint>>("changed");
        QTest::addColumn<QRegion>("expected");
        // Every layout runs at both depths with the same expected region, since results are in
        // pixels and must not depend on the pixel size.
        for (int bytesPerPixel : {4, 3}) {
            const QByteArray depth = bytesPerPixel == 4 ? "32-bit " : "24-bit ";
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow((depth + name).constData()) << bytesPerPixel;
            };
            row("identical frames") << 1920 << 1080 << QList<QPoint>{} << QRegion();
            // Results come in blocks of 32 pixels: x 100 lies in the block starting at 96, y 40 in
            // the one starting at 32.
            row("one pixel") << 1920 << 1080 << QList<QPoint>{{100, 40}} << QRegion(96, 32, 32, 32);
            // Changes in blocks (0,0) and (96,64) are reported as one box around both, 128x96,
            // which includes unchanged blocks between them.
            row("two blocks of one cell")
                << 1920 << 1080 << QList<QPoint>{{10, 10}, {100, 70}} << QRegion(0, 0, 128, 96);
            row("two neighbouring cells")
                << 1920 << 1080 << QList<QPoint>{{130, 5}, {165, 5}} << QRegion(128, 0, 64, 32);
            // The lower block starts at 1056 and the frame ends at 1080, so it is only 24 high.
            row("cells apart stay apart") << 1920 << 1080 << QList<QPoint>{{0, 0}, {1919, 1079}}
                                          << (QRegion(0, 0, 32, 32) + QRegion(1888, 1056, 32, 24));
            row("partial last block column")
                << 1000 << 100 << QList<QPoint>{{995, 50}} << QRegion(992, 32, 8, 32);
            // Cut at both edges: 1001 - 992 leaves 9 columns and 70 - 64 leaves 6 rows.
            row("partial blocks, odd width")
                << 1001 << 70 << QList<QPoint>{{1000, 69}} << QRegion(992, 64, 9, 6);
            row("block of several cells")
                << 1920 << 1080 << QList<QPoint>{{0, 0}, {319, 0}, {0, 319}, {319, 319}}
                << QRegion(0, 0, 320, 320);
        }
    }

    void findDifferences()
    {
        QFETCH(int, bytesPerPixel);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<QPoint>, changed);
        QFETCH(QRegion, expected);
        FramePair frames(width, height, bytesPerPixel);
        for (const QPoint &pixel : changed)
            frames.change(pixel);
        QCOMPARE(frames.differences(), expected);
    }

    // Whatever the process-wide row position, fewer passes find a change only on sampled rows and
    // 32 passes always find it.
    void passesSampleRowsInTurn()
    {
        // The change sits in row 17 only. With 32 passes each call covers all rows, so three calls
        // in a row must report the same block, wherever the shared row position stands.
        FramePair frames(64, 64, 4);
        frames.change({5, 17});
        for (int i = 0; i < 3; ++i)
            QCOMPARE(frames.differences(), QRegion(0, 0, 32, 32));
        // A single pass looks at one row in every 32. Over 32 calls the position goes through all
        // of them once, so exactly one call meets row 17.
        int found = 0;
        for (int i = 0; i < 32; ++i)
            found +=
                !gfFindDifferences(1, frames.previous.data(), frames.current.data(), 64, 64, 4).isEmpty();
        QCOMPARE(found, 1);
    }

    void findDifferencesRejectsEmptyInput_data()
    {
        QTest::addColumn<bool>("nullPrevious");
        QTest::addColumn<bool>("nullCurrent");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("null previous") << true << false << 64 << 64;
        QTest::newRow("null current") << false << true << 64 << 64;
        QTest::newRow("width 0") << false << false << 0 << 64;
        QTest::newRow("height 0") << false << false << 64 << 0;
    }

    void findDifferencesRejectsEmptyInput()
    {
        QFETCH(bool, nullPrevious);
        QFETCH(bool, nullCurrent);
        QFETCH(int, width);
        QFETCH(int, height);
        // The frames do differ, so an empty region can only come from the rejected argument.
        FramePair frames(64, 64, 4);
        frames.change({1, 1});
        const QRegion region =
            gfFindDifferences(32, nullPrevious ? nullptr : frames.previous.data(),
                              nullCurrent ? nullptr : frames.current.data(), width, height, 4);
        QVERIFY(region.isEmpty());
    }

    // Checks the decomposition by its properties instead of fixed results: the rectangles lie
    // inside the mask, cover each set cell exactly once and no empty cell, and the mask is all
    // zero afterwards.
    void decomposeRandomMasks()
    {
        QRandomGenerator random(11);
        for (int trial = 0; trial < 300; ++trial) {
            const int rows = random.bounded(1, 25);
            const int columns = random.bounded(1, 25);
            // A density from 0 to 100 percent includes completely empty and completely full masks.
            const int density = random.bounded(101);
            std::vector<uchar> mask(size_t(rows) * columns);
            // Set cells hold any value from 1 to 255, so code that tests for 1 instead of non-zero
            // would fail.
            for (auto &cell : mask)
                cell = random.bounded(100) < density ? uchar(1 + random.bounded(255)) : 0;
            // The call clears the mask it is given, so the expected cells have to be saved first.
            const std::vector<uchar> original = mask;

            QList<QRect> rectangles{QRect(-5, -5, 1, 1)}; // results are appended after what is there
            gfDecomposeMaskIntoRectangles(mask.data(), rows, columns, rectangles);
            QCOMPARE(rectangles.takeFirst(), QRect(-5, -5, 1, 1));

            std::vector<int> covered(mask.size(), 0);
            for (const QRect &r : rectangles) {
                QVERIFY(r.isValid());
                // Besides being a requirement, this keeps the index into covered within bounds
                // below.
                QVERIFY(QRect(0, 0, columns, rows).contains(r));
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    for (int x = r.left(); x <= r.right(); ++x)
                        ++covered[size_t(y) * columns + x];
                }
            }
            for (size_t i = 0; i < mask.size(); ++i) {
                QCOMPARE(covered[i], original[i] ? 1 : 0);
                QCOMPARE(int(mask[i]), 0);
            }
        }
    }

    void largestRectangle_data()
    {
        QTest::addColumn<QStringList>("mask");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("full") << QStringList{"111", "111"} << QPoint(0, 0) << QRect(0, 0, 3, 2);
        // Both 2x1 and 1x2 have area 2; the one with fewer rows is expected.
        QTest::newRow("equal areas keep the lower")
            << QStringList{"11", "10"} << QPoint(0, 0) << QRect(0, 0, 2, 1);
        QTest::newRow("taller wins when larger")
            << QStringList{"110", "100", "100"} << QPoint(0, 0) << QRect(0, 0, 1, 3);
        // From column 1 the rows are 3, 2 and 3 wide. Once narrowed to 2 the width cannot grow
        // back, so the best is 2 * 3 = 6, against 3 for the first row alone.
        QTest::newRow("narrowing rows")
            << QStringList{"0111", "0110", "0111"} << QPoint(1, 0) << QRect(1, 0, 2, 3);
        QTest::newRow("start cell empty") << QStringList{"01", "11"} << QPoint(0, 0) << QRect(0, 0, 0, 0);
    }

    void largestRectangle()
    {
        QFETCH(QStringList, mask);
        QFETCH(QPoint, start);
        QFETCH(QRect, expected);
        const std::vector<uchar> cells = maskFrom(mask);
        // The function takes the start row before the start column, hence y before x.
        QCOMPARE(gfFindLargestRectangle(cells.data(), mask.size(), mask.first().size(), start.y(), start.x()),
                 expected);
    }

    void maskBoundingBox()
    {
        const std::vector<uchar> mask = maskFrom({"10000", "00010", "00100", "00000"});
        int minX, maxX, minY, maxY;
        // The window starts at column 1, row 1 and is 4 wide and 3 high. The set cell at (0,0)
        // lies outside it; those at (3,1) and (2,2) become (2,0) and (1,1), as results are
        // relative to the window.
        QVERIFY(gfFindMaskBoundingBox(mask.data(), 5, 1, 1, 4, 3, minX, maxX, minY, maxY));
        QCOMPARE((QList<int>{minX, maxX, minY, maxY}), (QList<int>{1, 2, 0, 1}));
        // Row 3 is empty. The outputs are still written, and with a height of 1 minY equals maxY,
        // so only the return value reliably says that nothing was found.
        QVERIFY(!gfFindMaskBoundingBox(mask.data(), 5, 1, 3, 4, 1, minX, maxX, minY, maxY));
        QCOMPARE((QList<int>{minX, maxX, minY, maxY}), (QList<int>{3, 0, 0, 0}));
    }

    void fit_data()
    {
        QTest::addColumn<QSizeF>("source");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QRectF>("expected");
        // 1000 * 1080 / 1920 is 562.5 and the margin 218.75; both are expected cut to whole
        // numbers here, while the tall source keeps its fractions.
        QTest::newRow("wide source") << QSizeF(1920, 1080) << QRectF(0, 0, 1000, 1000)
                                     << QRectF(0, 218, 1000, 562);
        QTest::newRow("tall source") << QSizeF(1080, 1920) << QRectF(0, 0, 1000, 1000)
                                     << QRectF(218.75, 0, 562.5, 1000);
        // The height becomes 400 * 3 / 4 = 300 and the top 20.5 + 50 = 70.5, cut to 70; the left
        // edge 10.5 becomes 10.
        QTest::newRow("offset target")
            << QSizeF(4, 3) << QRectF(10.5, 20.5, 400, 400) << QRectF(10, 70, 400, 300);
        QTest::newRow("same ratio") << QSizeF(16, 9) << QRectF(0, 0, 1280, 720) << QRectF(0, 0, 1280, 720);
    }

    void fit()
    {
        QFETCH(QSizeF, source);
        QFETCH(QRectF, target);
        QFETCH(QRectF, expected);
        QCOMPARE(gfFitRectKeepingAspectRatio(source.width(), source.height(), target.x(), target.y(),
                                             target.width(), target.height()),
                 expected);
    }

    void roundUp_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("multiple");
        QTest::addColumn<int>("expected");
        QTest::newRow("33 by 16") << 33u << 16 << 48;
        QTest::newRow("32 by 16") << 32u << 16 << 32;
        QTest::newRow("odd by 2") << 1079u << 2 << 1080;
        // The next multiple of 16 would be 2 to the power of 32, which wraps to 0 in 32 bits.
        QTest::newRow("-1 wraps to 0") << 0xFFFFFFFFu << 16 << 0;
        // A multiple of 0 must return the value unchanged and not divide by it.
        QTest::newRow("multiple 0") << 7u << 0 << 7;
    }

    void roundUp()
    {
        QFETCH(uint, value);
        QFETCH(int, multiple);
        QFETCH(int, expected);
        QCOMPARE(gfRoundUpToMultiple(value, multiple), expected);
    }

    void copyRect_data()
    {
        QTest::addColumn<int>("sourceFormat");
        QTest::addColumn<int>("destinationFormat");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("copies");
        const int rgb32 = QImage::Format_RGB32, rgb888 = QImage::Format_RGB888;
        QTest::newRow("24 into 32") << rgb888 << rgb32 << QPoint(1, 1) << QPoint(2, 3) << QSize(5, 4) << true;
        QTest::newRow("32 into 24") << rgb32 << rgb888 << QPoint(0, 0) << QPoint(3, 4) << QSize(7, 6) << true;
        // The source is 9x9 and the destination 10x10. Here 4 + 7 = 11 passes the right edge, and
        // the whole copy is refused, not clipped.
        QTest::newRow("one pixel too wide")
            << rgb32 << rgb32 << QPoint(0, 0) << QPoint(4, 0) << QSize(7, 2) << false;
        QTest::newRow("one pixel too high")
            << rgb888 << rgb32 << QPoint(0, 1) << QPoint(0, 0) << QSize(2, 9) << false;
        QTest::newRow("negative position")
            << rgb32 << rgb32 << QPoint(-1, 0) << QPoint(0, 0) << QSize(2, 2) << false;
        QTest::newRow("8-bit source") << int(QImage::Format_Grayscale8) << rgb32 << QPoint(0, 0)
                                      << QPoint(0, 0) << QSize(2, 2) << false;
    }

    void copyRect()
    {
        QFETCH(int, sourceFormat);
        QFETCH(int, destinationFormat);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QSize, size);
        QFETCH(bool, copies);
        QImage source = filledImage(QImage::Format(sourceFormat), 9, 9, 0);
        QRandomGenerator random(3);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width() * source.depth() / 8; ++x)
                source.scanLine(y)[x] = uchar(random.bounded(1, 256));
        }
        QImage destination = filledImage(QImage::Format(destinationFormat), 10, 10, 0xAB);
        // A deep copy, needed to know what every pixel outside the rectangle must still hold.
        const QImage before = destination.copy();
        gfCopyImageRect(source, destination, from, to, size);
        const int sourceStep = source.depth() / 8, destinationStep = destination.depth() / 8;
        for (int y = 0; y < destination.height(); ++y) {
            for (int x = 0; x < destination.width(); ++x) {
                const uchar *got = destination.constScanLine(y) + x * destinationStep;
                const uchar *was = before.constScanLine(y) + x * destinationStep;
                // Inside the rectangle the wanted pixel is found by undoing the shift: with from
                // (1,1) and to (2,3), destination (2,3) is compared with source (1,1).
                const bool inside = copies && QRect(to, size).contains(x, y);
                const uchar *want = inside ? source.constScanLine(y - to.y() + from.y()) +
                                                 (x - to.x() + from.x()) * sourceStep
                                           : was;
                // Only the three colour bytes are compared, as the two depths share no fourth
                // byte; in a 32-bit destination that byte must keep its old value.
                QVERIFY2(std::memcmp(got, want, 3) == 0,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
                if (destinationStep == 4)
                    QCOMPARE(got[3], uchar(0xAB));
            }
        }
    }

    void copyIntoRegion_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QRegion>("region");
        QTest::addColumn<QRegion>("written");
        // An empty region means no clipping at all, so the full 4x4 image is written.
        QTest::newRow("empty region copies all") << QPoint(2, 3) << QRegion() << QRegion(2, 3, 4, 4);
        QTest::newRow("empty region, not fitting") << QPoint(7, 0) << QRegion() << QRegion();
        // The image covers 2 to 5 on both axes and the region 0 to 3, which leaves the 2x2 square
        // at (2,2).
        QTest::newRow("clipped by region") << QPoint(2, 2) << QRegion(0, 0, 4, 4) << QRegion(2, 2, 2, 2);
        QTest::newRow("two rectangles") << QPoint(0, 0) << (QRegion(0, 0, 1, 1) + QRegion(3, 3, 5, 5))
                                        << (QRegion(0, 0, 1, 1) + QRegion(3, 3, 1, 1));
        // 6 + 4 = 10 exceeds the 8 pixels available, so nothing is written even though the region
        // would allow part of it.
        QTest::newRow("leaving the destination is skipped")
            << QPoint(6, 6) << QRegion(0, 0, 10, 10) << QRegion();
    }

    void copyIntoRegion()
    {
        QFETCH(QPoint, position);
        QFETCH(QRegion, region);
        QFETCH(QRegion, written);
        const QImage source = filledImage(QImage::Format_RGB32, 4, 4, 0x11);
        QImage destination = filledImage(QImage::Format_RGB32, 8, 8, 0x99);
        gfCopyImageIntoRegion(source, destination, position, region);
        for (int y = 0; y < 8; ++y) {
            // Both images are filled with a single byte value, so one byte per pixel tells whether
            // it was copied.
            for (int x = 0; x < 8; ++x)
                QCOMPARE(destination.constScanLine(y)[x * 4],
                         uchar(written.contains(QPoint(x, y)) ? 0x11 : 0x99));
        }
    }

    void alpha_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<uchar>("fill");
        QTest::addColumn<bool>("hasAlpha");
        QTest::newRow("24-bit") << int(QImage::Format_RGB888) << uchar(0xFF) << false;
        QTest::newRow("32-bit, fourth bytes 0") << int(QImage::Format_ARGB32) << uchar(0) << false;
        QTest::newRow("32-bit, last fourth byte set") << int(QImage::Format_ARGB32) << uchar(1) << true;
    }

    void alpha()
    {
        QFETCH(int, format);
        QFETCH(uchar, fill);
        QFETCH(bool, hasAlpha);
        QImage image = filledImage(QImage::Format(format), 5, 3, 0x7F);
        gfSetAlpha(image, 0);
        if (image.depth() == 32) {
            QVERIFY(!gfHasAlpha(image));
            // This is the fourth byte of the very last pixel, so a scan that ends a pixel or a row
            // early would miss it. For 24-bit images the fill value is not used.
            image.scanLine(2)[4 * 4 + 3] = fill;
        }
        QCOMPARE(gfHasAlpha(image), hasAlpha);
        gfSetAlpha(image, 200);
        QCOMPARE(gfHasAlpha(image), image.depth() == 32);
        for (int y = 0; y < image.height(); ++y) {
            for (int i = 0; i < image.width() * image.depth() / 8; ++i) {
                // In 32-bit images only every fourth byte may change; in a 24-bit image setting
                // alpha must leave all bytes at 0x7F.
                const bool fourth = image.depth() == 32 && i % 4 == 3;
                QCOMPARE(image.constScanLine(y)[i], fourth ? uchar(200) : uchar(0x7F));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestImageHelpers)
#include "tst_ImageHelpers.moc"
