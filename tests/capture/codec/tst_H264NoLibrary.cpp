/*
 * Checks what a failed load of the x264 library logs and what the H.264 codec writes while no
 * library is loaded. QtTest runs the slots in declaration order, so the failed loads come first,
 * and the codec test then shows that they left nothing behind for it to encode with.
 */
#include "CapturingLogSink.h"
#include "FrameGenerator.h"
#include "TVKH264Codec.h"
#include "TVKScreenGrabberImage.h"
#include "X264Library.h"

#include <QTest>

// Runs in a process of its own: once a library is loaded it stays loaded.
class TestH264NoLibrary : public QObject
{
    Q_OBJECT
private slots:
    void failedLoadsAreLogged_data();
    void failedLoadsAreLogged();
    void codecWithoutLibrarySendsEmptyFrames();
};

void TestH264NoLibrary::failedLoadsAreLogged_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("logged");
    QTest::newRow("missing file") << "/nonexistent/libx264.so.164"
                                  << "Could not load the x264 library /nonexistent";
    // zlib does load, so this row gets past opening the file and fails at the lookup of the entry
    // points.
    QTest::newRow("not x264") << "libz.so.1"
                              << "The x264 library libz.so.1 lacks the entry point x264_param_default.";
}

void TestH264NoLibrary::failedLoadsAreLogged()
{
    QFETCH(QString, path);
    QFETCH(QString, logged);
    CapturingLogSink *sink = CapturingLogSink::attach(0);
    QVERIFY(!gfLoadX264Library(path));
    QTRY_VERIFY(sink->contains(logged));
    QCOMPARE(gfGetX264Api(), nullptr);
    sink->detach();
}

void TestH264NoLibrary::codecWithoutLibrarySendsEmptyFrames()
{
    TVKH264Codec codec;
    TVKScreenGrabberImage image(1);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    gfFillScreenGrabberImage(image, picture);
    for (int i = 0; i < 2; ++i) {
        codec.mpSetFrameNumber(quint32(i));
        codec.mpEncodeImage(&image, 64, 48);
        // Sixteen bytes: the frame number, 64 as 0040, 48 as 0030, then eight zeros. With i below
        // 2, the number changes in its last byte alone.
        QCOMPARE(*codec.mpGetOutput(),
                 QByteArray::fromHex("000000") + char(i) + QByteArray::fromHex("004000300000000000000000"));
    }
}

QTEST_MAIN(TestH264NoLibrary)
#include "tst_H264NoLibrary.moc"
