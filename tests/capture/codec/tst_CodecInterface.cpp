/*
 * Checks the codec's output array and settings, and the conversion of a QImage into a picture,
 * without encoding anything. The codec writes either to an array of its own or to one the caller
 * lends it, and the first test moves between the two. The picture tests show its kinds: 1 for
 * 32-bit pixels, 2 for packed 24-bit ones and 0 when nothing is held.
 */
#include "CapturingLogSink.h"
#include "TVKFrameUpdateImage.h"
#include "TVKH264Codec.h"

#include <QTest>
#include <QThread>

class TestCodecInterface : public QObject
{
    Q_OBJECT
private slots:
    void nullOutputAfterCallersArray();
    void settersStoreWhatTheServerGives();
    void pictureFromQImage_data();
    void pictureFromQImage();
    void unsupportedFormatLeavesEmptyPicture();
};

void TestCodecInterface::nullOutputAfterCallersArray()
{
    TVKH264Codec codec;
    QVERIFY(codec.mpGetOutput());
    QByteArray callers("caller's bytes");
    codec.mpSetOutput(&callers);
    QCOMPARE(codec.mpGetOutput(), &callers);
    // Null means going back to an array of the codec's own, which is empty; the lent array must
    // keep its bytes.
    codec.mpSetOutput(nullptr);
    QVERIFY(codec.mpGetOutput() != &callers);
    QVERIFY(codec.mpGetOutput()->isEmpty());
    QCOMPARE(callers, QByteArray("caller's bytes"));
    // The codec's own array goes with the codec (ASan checks), the caller's stays the caller's.
}

void TestCodecInterface::settersStoreWhatTheServerGives()
{
    TVKH264Codec codec;
    QCOMPARE(codec.mpGetName(), QStringLiteral("TVKH264Codec"));
    QCOMPARE(codec.mpGetBitrate(), 10000.0f);
    // The setter takes thousands and the getter gives units: 2.5 is read back as 2500.
    codec.mpSetBitrate(2.5f);
    QCOMPARE(codec.mpGetBitrate(), 2500.0f);
    codec.mpSetMultiThreaded(true);
    // Where only one thread is ideal the request is refused, so the expected answer depends on the
    // machine.
    QCOMPARE(codec.mpIsMultiThreaded(), QThread::idealThreadCount() > 1);
    codec.mpSetMultiThreaded(false);
    QVERIFY(!codec.mpIsMultiThreaded());
    QByteArray output("unchanged");
    codec.mpSetOutput(&output);
    QVERIFY(!codec.mpUpdateQuality(100, nullptr));
    QCOMPARE(output, QByteArray("unchanged"));
}

void TestCodecInterface::pictureFromQImage_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::newRow("RGB32") << QImage::Format_RGB32 << 1 << 4;
    QTest::newRow("ARGB32") << QImage::Format_ARGB32 << 1 << 4;
    // Five pixels take 15 bytes, which QImage pads to 16 per row; the picture must store 15.
    QTest::newRow("RGB888 rows packed") << QImage::Format_RGB888 << 2 << 3;
}

void TestCodecInterface::pictureFromQImage()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, kind);
    QFETCH(int, bytesPerPixel);
    QImage source(5, 3, format);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.setPixel(x, y, qRgb(x * 40, y * 80, 7));
    TVKFrameUpdateImage picture;
    picture.mpFromQImage(source);
    QCOMPARE(picture.mpGetPixelKind(), kind);
    QCOMPARE(picture.mpGetPlaneCount(), 1);
    QCOMPARE(picture.mpGetPlane(0).mvBytesPerLine, 5 * bytesPerPixel);
    QCOMPARE(picture.mpGetByteSize(), 15 * bytesPerPixel);
    QCOMPARE(picture.mpGetRectOfInterest(), QRect(0, 0, 5, 3));
    // The last pixel, x 4 and y 2, is red 160, green 160, blue 7; with four bytes per pixel it
    // starts at 2 * 20 + 16 = 56. Memory order is blue first for kind 1 and red first for kind 2.
    const uchar *last = picture.mpGetPlane(0).mvData + 2 * 5 * bytesPerPixel + 4 * bytesPerPixel;
    if (kind == 1)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(last), 3), QByteArray("\x07\xa0\xa0", 3));
    else
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(last), 3), QByteArray("\xa0\xa0\x07", 3));
    QCOMPARE(picture.mpGetQImage().isNull(), kind != 1);
    // A picture of the same kind and size is refilled in place.
    const uchar *memory = picture.mpGetPlane(0).mvData;
    source.fill(Qt::black);
    picture.mpFromQImage(source);
    QCOMPARE(picture.mpGetPlane(0).mvData, memory);
    QCOMPARE(*picture.mpGetPlane(0).mvData, uchar(0));
}

void TestCodecInterface::unsupportedFormatLeavesEmptyPicture()
{
    CapturingLogSink *sink = CapturingLogSink::attach(0);
    TVKFrameUpdateImage picture;
    // Filled first, so the failed conversion below has an old picture to clear.
    picture.mpFromQImage(QImage(4, 4, QImage::Format_RGB32));
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.fill(0);
    picture.mpFromQImage(indexed);
    QCOMPARE(picture.mpGetPixelKind(), 0);
    QCOMPARE(picture.mpGetPlane(0).mvData, nullptr);
    QCOMPARE(picture.mpGetWidth(), 0);
    QTRY_VERIFY(sink->contains(
        QStringLiteral("[TVKFrameUpdateImage::mpFromQImage] Image format (3) not supported.")));
    sink->detach();
}

QTEST_MAIN(TestCodecInterface)
#include "tst_CodecInterface.moc"
