/*
 * Checks the BGRA to I420 converter against a floating-point model of the studio-range colour
 * matrix. Planes allocates the three output planes, and studioLuma(), studioCb() and studioCr()
 * give the exact values. One test converts flat colours with known results; the other converts
 * random pixels at several sizes and recomputes every luma sample and every 2x2 chroma block. The
 * tolerances allow for integer rounding, so a faster conversion may differ slightly but not drift.
 */
#include "platform/PixelConversion.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Chroma is half size, rounded up, and pad widens each stride. For 7x5 with pad 3 the strides are
// 10 and 7, so y holds 10 * 4 + 7 = 47 bytes and u and v hold 7 * 2 + 4 = 18 each. The last row
// has no padding behind it.
struct Planes
{
    int width, height, yStride, cStride;
    std::vector<uchar> y, u, v;
    Planes(int w, int h, int pad) : width(w), height(h), yStride(w + pad), cStride((w + 1) / 2 + pad)
    {
        // Exactly the planes' size: the sanitizer sees any write past the last row.
        y.resize(size_t(yStride) * (h - 1) + w);
        u.resize(size_t(cStride) * ((h + 1) / 2 - 1) + (w + 1) / 2);
        v.resize(u.size());
    }
};

// The converter's vector rows truncate instead of rounding and form the block mean from pairwise
// averages that each round up: on a noisy block that moves chroma by up to one level more than the
// rounding of the matrix itself (flat colours stay within one level).
constexpr double kChromaTolerance = 2.0;

// The weights add up to 1, so luma runs from 16 for black to 16 + 219 = 235 for white.
double studioLuma(double r, double g, double b)
{
    return 16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b) / 255;
}

// The weights add up to 0, so any grey gives 128. Pure blue gives 128 + 224 * 0.5 = 240, the upper
// end.
double studioCb(double r, double g, double b)
{
    return 128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b) / 255;
}

double studioCr(double r, double g, double b)
{
    return 128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b) / 255;
}

} // namespace

class PixelConversionTest : public QObject
{
    Q_OBJECT
private slots:
    void flatColours_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::newRow("black") << qRgb(0, 0, 0) << 16 << 128 << 128;
        QTest::newRow("white") << qRgb(255, 255, 255) << 235 << 128 << 128;
        QTest::newRow("red") << qRgb(255, 0, 0) << 82 << 90 << 240;
        QTest::newRow("green") << qRgb(0, 255, 0) << 145 << 54 << 34;
        QTest::newRow("blue") << qRgb(0, 0, 255) << 41 << 240 << 110;
    }
    void flatColours()
    {
        QFETCH(QRgb, colour);
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        // A QRgb is 0xAARRGGBB, which a little-endian machine stores as the bytes B, G, R, A that
        // the converter reads.
        const std::vector<quint32> pixels(6 * 4, colour);
        Planes planes(6, 4, 0);
        platform::convertBgraToI420(reinterpret_cast<const uchar *>(pixels.data()), 6 * 4, 6, 4,
                                    planes.y.data(), planes.yStride, planes.u.data(), planes.cStride,
                                    planes.v.data(), planes.cStride);
        // With no padding every byte of the plane is a sample, so the loop needs no stride.
        for (uchar sample : planes.y)
            QVERIFY(std::abs(sample - y) <= 1);
        for (size_t i = 0; i < planes.u.size(); ++i) {
            QVERIFY(std::abs(planes.u[i] - u) <= 1);
            QVERIFY(std::abs(planes.v[i] - v) <= 1);
        }
    }

    // Random pixels against the exact matrix; odd sizes reuse the last column and row, and padded
    // strides leave the gaps alone.
    void matchesTheMatrix_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pad");
        QTest::newRow("1x1") << 1 << 1 << 0;
        QTest::newRow("odd 7x5 padded") << 7 << 5 << 3;
        QTest::newRow("70x34 (vector body and tail)") << 70 << 34 << 0;
        QTest::newRow("1920x1080 padded") << 1920 << 1080 << 64;
    }
    void matchesTheMatrix()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, pad);
        // The seed depends only on the size, so a failure repeats with the same pixels.
        std::mt19937 random(width * 31 + height);
        const int stride = width + 2; // pixels; the source has a gap too
        std::vector<quint32> pixels(size_t(stride) * height);
        // Alpha and the gap after each source row are random too, so a converter that used either
        // would miss the expected values.
        for (quint32 &pixel : pixels)
            pixel = random();
        Planes planes(width, height, pad);
        // Marks the luma plane so that a write into the gaps between rows shows up below.
        std::fill(planes.y.begin(), planes.y.end(), uchar(0xA5));
        platform::convertBgraToI420(reinterpret_cast<const uchar *>(pixels.data()), stride * 4, width, height,
                                    planes.y.data(), planes.yStride, planes.u.data(), planes.cStride,
                                    planes.v.data(), planes.cStride);
        // Clamps the column only; callers keep the row in range. At width 7 the last block asks
        // for columns 6 and 7 and gets column 6 twice.
        auto at = [&](int x, int y) { return QRgb(pixels[size_t(y) * stride + qMin(x, width - 1)]); };
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                const QRgb p = at(x, row);
                const double expected = studioLuma(qRed(p), qGreen(p), qBlue(p));
                if (std::abs(planes.y[size_t(row) * planes.yStride + x] - expected) > 1.0)
                    QFAIL(qPrintable(QStringLiteral("luma at %1,%2").arg(x).arg(row)));
            }
            // The last row is left out because the plane ends at its last pixel, and reading a gap
            // there would run past the vector.
            for (int x = width; x < planes.yStride && row + 1 < height; ++x)
                QCOMPARE(int(planes.y[size_t(row) * planes.yStride + x]), 0xA5);
        }
        for (int row = 0; row < (height + 1) / 2; ++row) {
            for (int x = 0; x < (width + 1) / 2; ++x) {
                double r = 0, g = 0, b = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // With an odd height the last row is used twice, matching the column rule.
                        // For 1x1 all four samples are the same pixel, so the mean is that pixel.
                        const QRgb p = at(2 * x + dx, qMin(2 * row + dy, height - 1));
                        r += qRed(p) / 4.0;
                        g += qGreen(p) / 4.0;
                        b += qBlue(p) / 4.0;
                    }
                }
                const size_t i = size_t(row) * planes.cStride + x;
                if (std::abs(planes.u[i] - studioCb(r, g, b)) > kChromaTolerance ||
                    std::abs(planes.v[i] - studioCr(r, g, b)) > kChromaTolerance)
                    QFAIL(qPrintable(QStringLiteral("chroma at %1,%2").arg(x).arg(row)));
            }
        }
    }
};

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(PixelConversionTest)
#include "tst_PixelConversion.moc"
