/*
 * Tests the picture rescaler and its pixel converters on pictures made in memory. Helpers turn one
 * colour into the bytes of a pixel format and back, so one test body can cover all four formats
 * and compare channel by channel. For the 16-bit formats they use the converters themselves, which
 * a test of their own checks against fixed values. gfRescale takes row lengths in bytes, while
 * gfRescaleRGB32 and gfRescaleSetup take widths in pixels; mixing them up gives a wrong picture
 * size.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKRescaler.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

using Bytes = std::vector<uchar>;

// Formats 3 (RGB555) and 4 (RGB565) have 2 bytes a pixel. Any other unknown value gives 2 as well,
// so callers must pass a format from 1 to 4.
int bytesPerPixelOf(int format)
{
    return format == 1 ? 4 : format == 2 ? 3 : 2;
}

// A smooth picture in 32-bit pixels, the fourth byte varying too.
Bytes gradient(int width, int height)
{
    // Widened to size_t before multiplying, so that a large picture does not overflow int.
    Bytes pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar *p = &pixels[(size_t(y) * width + x) * 4];
            // Runs from 0 in the first column to 255 in the last. The qMax keeps a picture one
            // pixel wide from dividing by zero.
            p[0] = uchar(x * 255 / qMax(1, width - 1));
            p[1] = uchar(y * 255 / qMax(1, height - 1));
            // Sine times cosine lies between -1 and 1, so the value stays between 28 and 228 and
            // fits a byte.
            p[2] = uchar(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
            p[3] = uchar((x + y) & 0xFF);
        }
    }
    return pixels;
}

// One colour in a format's own pixel bytes.
Bytes encode(const uchar bgra[4], int format)
{
    // The size also decides how much is copied below: format 2 takes three bytes and leaves the
    // fourth out.
    Bytes pixel(bytesPerPixelOf(format));
    if (format == 3)
        gfConvertRGB32ToRGB555(bgra, 1, 1, pixel.data());
    else if (format == 4)
        gfConvertRGB32ToRGB565(bgra, 1, 1, pixel.data());
    else
        std::copy(bgra, bgra + pixel.size(), pixel.begin());
    return pixel;
}

// A pixel of a format as blue, green, red (and the fourth byte for format 1).
QList<int> decode(const uchar *pixel, int format)
{
    // Starts at zero because the converters from 16 bits do not write the fourth byte.
    uchar bgra[4] = {0, 0, 0, 0};
    if (format == 3)
        gfConvertRGB555ToRGB32(pixel, 1, 1, bgra);
    else if (format == 4)
        gfConvertRGB565ToRGB32(pixel, 1, 1, bgra);
    else
        std::copy(pixel, pixel + bytesPerPixelOf(format), bgra);
    QList<int> channels{bgra[0], bgra[1], bgra[2]};
    if (format == 1)
        channels << bgra[3];
    return channels;
}

} // namespace

class TestRescaler : public QObject
{
    Q_OBJECT
private slots:
    // Takes off the sink that the geometry test attaches, also when that test stops early at a
    // failed check.
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void converters_data()
    {
        QTest::addColumn<QList<int>>("bgr");
        QTest::addColumn<int>("rgb555");
        QTest::addColumn<int>("rgb565");
        QTest::addColumn<QList<int>>("back555");
        QTest::addColumn<QList<int>>("back565");
        // RGB555 leaves the top bit clear. On the way back the lost low bits are zeros: 31 becomes
        // 31 * 8 = 248, and the six-bit green 63 becomes 63 * 4 = 252.
        QTest::newRow("white") << QList<int>{255, 255, 255} << 0x7FFF << 0xFFFF << QList<int>{248, 248, 248}
                               << QList<int>{248, 252, 248};
        // Blue 0x56 >> 3 is 10, green 0x34 >> 3 is 6 and red 0x12 >> 3 is 2, so RGB555 is 2 << 10
        // | 6 << 5 | 10 = 0x08CA. RGB565 keeps one more bit of green, 0x34 >> 2 = 13, which gives
        // 2 << 11 | 13 << 5 | 10 = 0x11AA.
        QTest::newRow("channels apart") << QList<int>{0x56, 0x34, 0x12} << 0x08CA << 0x11AA
                                        << QList<int>{0x50, 0x30, 0x10} << QList<int>{0x50, 0x34, 0x10};
        QTest::newRow("black") << QList<int>{0, 0, 0} << 0 << 0 << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
    }

    void converters()
    {
        QFETCH(QList<int>, bgr);
        QFETCH(int, rgb555);
        QFETCH(int, rgb565);
        QFETCH(QList<int>, back555);
        QFETCH(QList<int>, back565);
        // Only the first pixel's colour is compared. The second is there so that the way back can
        // be checked on two fourth bytes.
        const uchar pixel[8] = {uchar(bgr[0]), uchar(bgr[1]), uchar(bgr[2]), 0x5A, 1, 2, 3, 4};
        for (auto [format, value, back] :
             {std::make_tuple(3, rgb555, back555), std::make_tuple(4, rgb565, back565)}) {
            uchar packed[4];
            if (format == 3)
                gfConvertRGB32ToRGB555(pixel, 2, 1, packed);
            else
                gfConvertRGB32ToRGB565(pixel, 2, 1, packed);
            QCOMPARE(packed[0] | packed[1] << 8, value); // little-endian
            // 0x77 and 0x88 mark the fourth bytes, which the way back must leave alone.
            uchar wide[8] = {0, 0, 0, 0x77, 0, 0, 0, 0x88};
            if (format == 3)
                gfConvertRGB555ToRGB32(packed, 1, 2, wide);
            else
                gfConvertRGB565ToRGB32(packed, 1, 2, wide);
            QCOMPARE((QList<int>{wide[0], wide[1], wide[2]}), back);
            QCOMPARE(wide[3], uchar(0x77));
            QCOMPARE(wide[7], uchar(0x88));
        }
    }

    void refusedCallsLeaveTheDestination_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("interpolation");
        QTest::addColumn<int>("sourceHeight");
        // Formats run from 1 to 4, so 0 and 5 are the nearest values outside.
        QTest::newRow("format 0") << 0 << 2 << 8;
        QTest::newRow("format 5") << 5 << 2 << 8;
        // Interpolation 3 falls in the gap between the valid 2 and 4.
        QTest::newRow("unknown interpolation") << 1 << 3 << 8;
        QTest::newRow("unknown interpolation, 16-bit") << 4 << 5 << 8;
        QTest::newRow("empty source") << 1 << 2 << 0;
    }

    void refusedCallsLeaveTheDestination()
    {
        QFETCH(int, format);
        QFETCH(int, interpolation);
        QFETCH(int, sourceHeight);
        const Bytes source = gradient(16, 8);
        // Filled with 0xEE so that bytes written by a refused call show up.
        Bytes destination(8 * 4 * 4, 0xEE);
        QCOMPARE(gfRescale(source.data(), 16 * 4, sourceHeight, destination.data(), 8 * 4, 4, interpolation,
                           format),
                 -1);
        QCOMPARE(destination, Bytes(8 * 4 * 4, 0xEE));
    }

    void geometryTheScalerRefusesIsLogged()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        const Bytes source = gradient(4, 4);
        // A destination row is 4 bytes, one pixel, and 1 << 18 such rows fill exactly these 1 <<
        // 20 bytes.
        Bytes destination(size_t(1) << 20, 0xEE);
        // No filter scales one row of 4 pixels to 65536 rows of 4.
        QCOMPARE(gfRescale(source.data(), 16, 1, destination.data(), 4, 1 << 18, 2, 1), -1);
        QCOMPARE(destination, Bytes(size_t(1) << 20, 0xEE));
        // At 4 bytes a pixel the row lengths of 16 and 4 bytes are 4 pixels and 1 pixel, which
        // gives the sizes 4x1 and 1x262144 in the message.
        QTRY_VERIFY(sink->contains(QStringLiteral("Could not set up rescaling from 4x1 to 1x262144")));
    }

    void automaticAndUpSamplingMeanLinear_data()
    {
        QTest::addColumn<int>("interpolation");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("automatic") << 0 << QSize(1920, 1080) << QSize(1280, 720);
        QTest::newRow("super-sampling upwards") << 8 << QSize(640, 480) << QSize(1280, 960);
        // One side growing by a single pixel, 640 to 641, is enough to fall back to linear,
        // although the height shrinks from 480 to 100.
        QTest::newRow("super-sampling, wider only") << 8 << QSize(640, 480) << QSize(641, 100);
    }

    void automaticAndUpSamplingMeanLinear()
    {
        QFETCH(int, interpolation);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        const Bytes source = gradient(from.width(), from.height());
        Bytes asked(size_t(to.width()) * to.height() * 4), linear(asked.size());
        gfRescaleRGB32(source.data(), from.width(), from.height(), asked.data(), to.width(), to.height(),
                       interpolation);
        gfRescaleRGB32(source.data(), from.width(), from.height(), linear.data(), to.width(), to.height(), 2);
        // The bytes must be equal, with no tolerance: the same filter has to have run in both
        // calls.
        QVERIFY(asked == linear);
        // The interpolation goes in by reference and comes back as the one settled on, here 2
        // whether it started as 0 or 8.
        int used = interpolation;
        gfRescaleSetup(from.width(), from.height(), to.width(), to.height(), used, 1);
        QCOMPARE(used, 2);
    }

    void equalCallsSetUpOnce()
    {
        const Bytes source = gradient(300, 200);
        // No other test here scales 300x200 to 170x90. A set-up left over from an equal call could
        // keep the first call below from being counted.
        Bytes destination(size_t(170) * 90 * 4);
        // The count covers the whole process, earlier tests included, so only the difference from
        // here is compared.
        const quint64 before = gfRescaleSetupCount();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(gfRescaleRGB32(source.data(), 300, 200, destination.data(), 170, 90, 4), 0);
        QCOMPARE(gfRescaleSetupCount(), before + 1);
        // Another interpolation needs a set-up of its own, but only for the first of these two
        // calls.
        gfRescaleRGB32(source.data(), 300, 200, destination.data(), 170, 90, 16);
        gfRescaleRGB32(source.data(), 300, 200, destination.data(), 170, 90, 16);
        QCOMPARE(gfRescaleSetupCount(), before + 2);
        // At 2 bytes a pixel the size in pixels is the same as before, and so is the
        // interpolation: the new format alone must cause the third set-up.
        gfRescale(source.data(), 300 * 2, 200, destination.data(), 170 * 2, 90, 16, 4);
        QCOMPARE(gfRescaleSetupCount(), before + 3);
    }

    void solidColourStays_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("interpolation");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        // Four formats, six interpolations and two pairs of sizes make 48 rows. Neither pair
        // scales by a whole factor.
        for (int format : {1, 2, 3, 4}) {
            for (int interpolation : {0, 1, 2, 4, 8, 16}) {
                for (auto sizes : {qMakePair(QSize(200, 150), QSize(123, 77)),
                                   qMakePair(QSize(63, 47), QSize(150, 101))}) {
                    const QByteArray name = QByteArray("format ") + QByteArray::number(format) +
                                            ", interpolation " + QByteArray::number(interpolation) +
                                            (sizes.first.width() > sizes.second.width() ? ", down" : ", up");
                    QTest::newRow(name.constData()) << format << interpolation << sizes.first << sizes.second;
                }
            }
        }
    }

    void solidColourStays()
    {
        QFETCH(int, format);
        QFETCH(int, interpolation);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        const int bytesPerPixel = bytesPerPixelOf(format);
        // The fourth byte counts only in format 1, where it is scaled and compared like a colour
        // channel.
        for (const auto &colour :
             {std::array<uchar, 4>{10, 200, 77, 255}, std::array<uchar, 4>{255, 0, 254, 1}}) {
            const Bytes pixel = encode(colour.data(), format);
            Bytes source;
            for (int i = 0; i < from.width() * from.height(); ++i)
                source.insert(source.end(), pixel.begin(), pixel.end());
            // Starts at zero, so a pixel the scaler left out would miss the 200 in the first
            // colour by far more than the tolerance.
            Bytes destination(size_t(to.width()) * to.height() * bytesPerPixel, 0);
            QCOMPARE(gfRescale(source.data(), from.width() * bytesPerPixel, from.height(), destination.data(),
                               to.width() * bytesPerPixel, to.height(), interpolation, format),
                     0);
            // 16-bit pixels may land one step of their own precision away.
            const int tolerance = format <= 2 ? 1 : 8;
            // The target is the colour after packing, so the loss made by the 16-bit formats
            // themselves does not count: in RGB555 the first colour, 10, 200, 77, is wanted as 8,
            // 200, 72.
            const QList<int> want = decode(pixel.data(), format);
            // The index counts bytes in steps of one pixel; the failure text divides it again to
            // name the pixel.
            for (size_t i = 0; i < destination.size(); i += bytesPerPixel) {
                const QList<int> got = decode(&destination[i], format);
                for (int c = 0; c < want.size(); ++c) {
                    if (std::abs(got[c] - want[c]) > tolerance)
                        QFAIL(qPrintable(QStringLiteral("pixel %1 channel %2: %3, expected %4")
                                             .arg(i / bytesPerPixel)
                                             .arg(c)
                                             .arg(got[c])
                                             .arg(want[c])));
                }
            }
        }
    }

    // Nearest neighbour doubling shows the pixels stay in place and in order, in every format.
    void nearestDoublingKeepsLayout_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("32-bit") << 1;
        QTest::newRow("24-bit") << 2;
        QTest::newRow("RGB555") << 3;
        QTest::newRow("RGB565") << 4;
    }

    void nearestDoublingKeepsLayout()
    {
        QFETCH(int, format);
        const int bytesPerPixel = bytesPerPixelOf(format);
        const int width = 8, height = 6;
        Bytes source;
        Bytes colours;
        for (int i = 0; i < width * height; ++i) {
            // The index stops at 47, so i * 5 ends at 235 and fits a byte. Red moves by 37 from
            // one pixel to the next and wraps at 256, which keeps neighbours apart beyond the
            // 16-bit tolerance of 8; blue's step of 5 alone would not.
            const uchar bgra[4] = {uchar(i * 5), uchar(255 - i * 5), uchar(i * 37 % 256), uchar(i * 3)};
            const Bytes pixel = encode(bgra, format);
            source.insert(source.end(), pixel.begin(), pixel.end());
        }
        // The 4 stands for twice the width times twice the height, not for bytes in a pixel.
        Bytes destination(size_t(width) * height * 4 * bytesPerPixel);
        QCOMPARE(gfRescale(source.data(), width * bytesPerPixel, height, destination.data(),
                           width * 2 * bytesPerPixel, height * 2, 1, format),
                 0);
        const int tolerance = format <= 2 ? 1 : 8;
        for (int y = 0; y < height * 2; ++y) {
            for (int x = 0; x < width * 2; ++x) {
                const QList<int> got =
                    decode(&destination[(size_t(y) * width * 2 + x) * bytesPerPixel], format);
                // Whole-number division sends each 2 by 2 block to one source pixel: destination
                // 5,3 must show source 2,1. A swapped row, column or byte order would pair
                // different colours.
                const QList<int> want =
                    decode(&source[(size_t(y / 2) * width + x / 2) * bytesPerPixel], format);
                for (int c = 0; c < want.size(); ++c)
                    QVERIFY2(std::abs(got[c] - want[c]) <= tolerance,
                             qPrintable(QStringLiteral("%1,%2 channel %3").arg(x).arg(y).arg(c)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRescaler)
#include "tst_Rescaler.moc"
