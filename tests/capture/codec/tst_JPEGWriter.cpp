#include "FrameGenerator.h"
#include "JPEGWriter.h"

#include <QBuffer>
#include <QTest>

namespace {
// What Qt's own "jpeg" image writer saves for the image; empty when it cannot.
QByteArray savedByQt(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "jpeg", quality))
        return QByteArray();
    return bytes;
}

// A view of part of a larger picture, read where it lies, so rows are further apart than its width; the
// picture must outlive it.
QImage viewInto(const QImage &whole, const QRect &rect)
{
    return QImage(whole.constScanLine(rect.top()) + rect.left() * whole.depth() / 8, rect.width(),
                  rect.height(), whole.bytesPerLine(), whole.format());
}

QImage withResolution(QImage image, int dotsPerMetreX, int dotsPerMetreY)
{
    image.setDotsPerMeterX(dotsPerMetreX);
    image.setDotsPerMeterY(dotsPerMetreY);
    return image;
}
} // namespace

class TestJPEGWriter : public QObject
{
    Q_OBJECT
private slots:
    void writesWhatQtsWriterWrites_data();
    void writesWhatQtsWriterWrites();

private:
    // The pictures that views look into.
    const QImage mvPhoto = gfPhotoFrame(640, 360, 1);
    const QImage mvPhotoRGB888 = mvPhoto.convertToFormat(QImage::Format_RGB888);
};

void TestJPEGWriter::writesWhatQtsWriterWrites_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("written");
    const QImage &photo = mvPhoto;
    const QImage desktop = gfDesktopFrame(640, 360, 1);
    QTest::newRow("photo, RGB32, quality 50") << photo << 50 << true;
    QTest::newRow("desktop, RGB32, quality 75") << desktop << 75 << true;
    QTest::newRow("part of a photo, odd size") << viewInto(photo, QRect(13, 7, 241, 99)) << 50 << true;
    QTest::newRow("one pixel") << photo.copy(5, 5, 1, 1) << 50 << true;
    QTest::newRow("ARGB32, alpha ignored")
        << photo.convertToFormat(QImage::Format_ARGB32).copy(0, 0, 100, 60) << 50 << true;
    QTest::newRow("premultiplied ARGB32")
        << photo.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(0, 0, 100, 60) << 50 << true;
    QTest::newRow("RGB888, part") << viewInto(mvPhotoRGB888, QRect(3, 3, 77, 41)) << 50 << true;
    QTest::newRow("grayscale, through the image writer")
        << photo.convertToFormat(QImage::Format_Grayscale8).copy(0, 0, 64, 64) << 50 << true;
    QTest::newRow("quality below 0 is 75") << photo.copy(0, 0, 64, 48) << -1 << true;
    QTest::newRow("quality 0") << photo.copy(0, 0, 64, 48) << 0 << true;
    QTest::newRow("quality 100") << photo.copy(0, 0, 64, 48) << 100 << true;
    QTest::newRow("quality above 100 is 100") << photo.copy(0, 0, 64, 48) << 250 << true;
    QTest::newRow("resolution in dots per inch")
        << withResolution(photo.copy(0, 0, 32, 32), 3780, 5906) << 50 << true;
    QTest::newRow("resolution in dots per centimetre")
        << withResolution(photo.copy(0, 0, 32, 32), 5000, 2000) << 50 << true;
    QTest::newRow("wider than JPEG allows") << QImage(65535, 1, QImage::Format_RGB32) << 50 << false;
    QTest::newRow("null image") << QImage() << 50 << false;
}

// The bytes go behind what the output holds; a failure leaves it as it was.
void TestJPEGWriter::writesWhatQtsWriterWrites()
{
    QFETCH(QImage, image);
    QFETCH(int, quality);
    QFETCH(bool, written);
    const QByteArray expected = savedByQt(image, quality);
    QCOMPARE(!expected.isEmpty(), written);
    QByteArray output("before");
    QCOMPARE(gfAppendJPEG(image, quality, &output), written);
    QCOMPARE(output, QByteArray("before") + expected);
}

QTEST_MAIN(TestJPEGWriter)
#include "tst_JPEGWriter.moc"
