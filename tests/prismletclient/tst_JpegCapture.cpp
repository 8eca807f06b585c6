/*
 * Tests the JPEG encoder on its own and the capture engine against a faked 64x48 session. The
 * encoder tests decode the output again or check what a refusal leaves behind. The capture tests
 * run the real engine, whose thread hands frames to a FrameSink, while the test's thread polls the
 * sink under its lock.
 */
#include "EngineFixture.h"
#include "GrabixEngine.h"
#include "JpegEncoder.h"
#include "PrismletTestKit.h"
#include "TVKTimestampProvider.h"
#include "TempDir.h"
#include "TimestampSync.h"

#include <QPainter>
#include <QTest>

#include <mutex>
#include <vector>

namespace {

// Red top left, blue bottom right and white elsewhere, so a flipped picture or swapped red and
// blue shows up in two sample pixels.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.fillRect(QRect(0, 0, width / 2, height / 2), Qt::red);
    painter.fillRect(QRect(width / 2, height / 2, width / 2, height / 2), Qt::blue);
    return image;
}

// A constant that never moves, so a frame carrying it must have asked the provider.
struct FixedProvider : TVKTimestampProvider
{
    quint32 mpGetTimestamp() override { return 424242; }
};

// Keeps what the engine hands over, on the capture thread.
struct FrameSink
{
    std::mutex lock;
    std::vector<QueuedFrame> frames;
    // Static because the engine takes a plain function and a context pointer; the context is the
    // sink itself.
    static int callback(const QueuedFrame *frame, void *context)
    {
        auto *self = static_cast<FrameSink *>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        // Copies the frame's description but not the pixels it points to, so tests look just at
        // time and sizes afterwards.
        self->frames.push_back(*frame);
        return 0;
    }
    int count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return int(frames.size());
    }
    // Needs at least one frame, since back() on an empty vector is undefined; callers wait on
    // count() first.
    QueuedFrame last()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames.back();
    }
};

} // namespace

class TestJpeg : public QObject
{
    Q_OBJECT

private slots:
    void codesACompletePicture()
    {
        const QImage source = pattern(96, 64);
        JpegEncoder encoder;
        encoder.Init(96, 64);
        std::vector<uchar> out(96 * 64 * 4);
        // Values a successful call must replace, so the checks below cannot pass on leftovers.
        int size = -1, type = 5;
        QVERIFY(encoder.Encode(source.constBits(), out.data(), int(out.size()), &size, 96, 64, &type));
        QCOMPARE(type, 0);
        QVERIFY(size > 0);
        QImage decoded;
        QVERIFY(decoded.loadFromData(out.data(), size, "JPEG"));
        QCOMPARE(decoded.size(), QSize(96, 64));
        // Both samples lie well inside their quarter, away from edges where JPEG blurs colours.
        // The margins allow for its loss.
        QVERIFY(qAbs(qRed(decoded.pixel(10, 10)) - 255) < 16 && qBlue(decoded.pixel(10, 10)) < 32);
        QVERIFY(qBlue(decoded.pixel(80, 50)) > 224 && qRed(decoded.pixel(80, 50)) < 32);
    }

    void refusesAPictureLargerThanTheRoom()
    {
        const QImage source = pattern(96, 64);
        JpegEncoder encoder;
        encoder.Init(96, 64);
        // Too little even for the headers of a JPEG. The filler shows whether the last byte of the
        // room was written.
        std::vector<uchar> out(64, 0xEE);
        int size = -1;
        QVERIFY(!encoder.Encode(source.constBits(), out.data(), int(out.size()), &size, 96, 64, nullptr));
        QCOMPARE(size, 0);
        QCOMPARE(out.back(), uchar(0xEE));
    }

    void emptyPictureGivesNothing()
    {
        JpegEncoder encoder;
        int size = -1;
        uchar out[16];
        // No pixels is a success with size 0, not an error. Nothing may be read from the buffer,
        // which is uninitialised and passed as source as well.
        QVERIFY(encoder.Encode(out, out, 16, &size, 0, 0, nullptr));
        QCOMPARE(size, 0);
    }
};

class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        mvFolder = std::make_unique<TempDir>();
        mvLog = std::make_unique<EngineLogFolder>(mvFolder->path());
        mvSession = std::make_unique<FakeSession>(QSize(64, 48));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the log folder was made from the temporary
        // folder's path, so that folder goes last.
        mvSession.reset();
        mvLog.reset();
        mvFolder.reset();
    }

    // With a provider the frames carry its time; without, the Button clock's.
    void framesCarryTheChosenTime()
    {
        // Provider and sink come before the engine, so if a check returns early the engine is
        // destroyed while both still exist.
        FixedProvider provider;
        FrameSink sink;
        GrabixEngine engine;
        engine.Init(0, false);
        int w = 0, h = 0;
        engine.GetWindowSize(&w, &h);
        QCOMPARE(QSize(w, h), QSize(64, 48));
        engine.SetTimestampProvider(&provider);
        engine.SetFrameCallback(&FrameSink::callback, &sink, w, h);
        engine.Start();
        QTRY_VERIFY(sink.count() > 0);
        QueuedFrame frame = sink.last();
        QCOMPARE(frame.timestamp, 424242u);
        QCOMPARE(frame.width, 64u);
        QCOMPARE(frame.height, 48u);
        QCOMPARE(frame.byteSize, 64u * 48 * 4);

        engine.SetTimestampProvider(nullptr);
        const int before = sink.count();
        // The provider changes while capturing, so a frame already under way may still carry the
        // old time. Waiting for three more gets past it.
        QTRY_VERIFY(sink.count() > before + 2);
        frame = sink.last();
        QCOMPARE(frame.timestamp, TimestampSync::mpGetInstance()->mpGetTimestamp(true));
        engine.Stop();
    }

    void newCallbackStopsTheCaptureFirst()
    {
        FrameSink first, second;
        GrabixEngine engine;
        engine.Init(0, false);
        engine.SetFrameCallback(&FrameSink::callback, &first, 64, 48);
        engine.Start();
        QTRY_VERIFY(first.count() > 0);
        engine.SetFrameCallback(&FrameSink::callback, &second, 64, 48);
        QVERIFY(!engine.IsCapturing());
        // Taken after the capture has stopped, so a single late frame within the wait would show.
        const int seen = first.count();
        QTest::qWait(150);
        QCOMPARE(first.count(), seen);
        // The new callback must stay silent too: setting it does not start the capture again.
        QCOMPARE(second.count(), 0);
        engine.Start();
        QTRY_VERIFY(second.count() > 0);
        engine.Stop();
    }

private:
    std::unique_ptr<TempDir> mvFolder;
    std::unique_ptr<EngineLogFolder> mvLog;
    std::unique_ptr<FakeSession> mvSession;
};

QObject *makeJpegTest()
{
    return new TestJpeg;
}
QObject *makeCaptureTest()
{
    return new TestCapture;
}
#include "tst_JpegCapture.moc"
