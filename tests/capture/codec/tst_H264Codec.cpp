/*
 * Drives the H.264 encoder and the codec around it with generated pictures and checks the bytes,
 * picture types, bitrates and log lines that come out. A codec frame is a 16-byte big-endian
 * header of number, width, height and coded length, followed by the coded picture; a failed
 * picture leaves the header alone with length 0. One log sink serves the whole run and is emptied
 * after each test, so checks on log lines poll or wait for them to arrive. The last tests decode a
 * long sequence with outside tools and compare colour conversion in bands with a single call.
 */
#include "BandedConversion.h"
#include "CapturingLogSink.h"
#include "FrameGenerator.h"
#include "H264VideoEncoder.h"
#include "TVKH264Codec.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTileWorkers.h"
#include "TempDir.h"
#include "platform/PixelConversion.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

namespace {
QImage flatPicture(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Neighbouring indexes give different colours: 1 is (40, 90, 199), and 7 wraps red from 280 to
    // 24.
    image.fill(qRgb(index * 40 % 256, 90, 200 - index % 100));
    return image;
}

// The encoder's own lines, without the loader's and other components' lines.
QStringList encoderLines(const CapturingLogSink *sink)
{
    QStringList lines;
    for (const QString &line : sink->messages()) {
        if (line.startsWith(QLatin1String("H.264")) || line.startsWith(QLatin1String("H264")))
            lines << line;
    }
    return lines;
}

struct Frame
{
    quint32 number = 0;
    quint16 width = 0;
    quint16 height = 0;
    qint64 length = -1;
    QByteArray payload;
};

Frame parseFrame(const QByteArray &bytes)
{
    Frame frame;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    // QDataStream is big-endian by default; 4 + 2 + 2 + 8 bytes make the 16 after which the
    // payload begins.
    stream >> frame.number >> frame.width >> frame.height >> frame.length;
    frame.payload = bytes.mid(16);
    return frame;
}

QString runTool(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    // Error output is merged in, so a failed check can show what the tool complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that cannot be started gives an empty string, which the callers' checks then fail on.
    if (!process.waitForStarted(10000))
        return QString();
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(300000);
    return QString::fromUtf8(process.readAll());
}
} // namespace

class TestH264Codec : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void firstEncodeLogsOpeningInOrder();
    void bitrateChangeReconfiguresWithoutReopening();
    void codecTruncatesBitrate();
    void forcedIntraPicturesAcrossReopen_data();
    void forcedIntraPicturesAcrossReopen();
    void sizeChangeReopensOnTheSameCall();
    void frameIsHeaderLengthAndPicture();
    void failedPictureGivesSixteenByteFrame_data();
    void failedPictureGivesSixteenByteFrame();
    void oversizedPictureNeverOverruns();
    void codecWithoutFrameBufferWritesEmptyFrames();
    void sequenceDecodesWithReferenceDecoder();
    void bandedConversionEqualsOneCall_data();
    void bandedConversionEqualsOneCall();

private:
    CapturingLogSink *mvSink = nullptr;
};

void TestH264Codec::initTestCase()
{
    mvSink = CapturingLogSink::attach(0);
}

void TestH264Codec::cleanup()
{
    mvSink->clear();
}

void TestH264Codec::firstEncodeLogsOpeningInOrder()
{
    H264VideoEncoder encoder;
    encoder.SetLogger(new H264VideoEncoderLogger2ICLogger);
    const QImage picture = flatPicture(64, 48, 1);
    std::vector<uchar> out(1 << 20);
    // Starting at -1 and 0, so that the checks below prove both were written.
    int size = -1, type = 0;
    QVERIFY(encoder.Encode(picture.constBits(), out.data(), int(out.size()), &size, 64, 48, &type));
    QVERIFY(size > 0);
    QCOMPARE(type, 1);
    // The whole list is compared, so an extra, missing or swapped line fails; two closing lines
    // come before the first opening.
    const QStringList expected{QStringLiteral("H.264 encoder has been closed."),
                               QStringLiteral("H.264 encoder has been closed."),
                               QStringLiteral("H264: HOME_GROWN_X264 implementation is up and running."),
                               QStringLiteral("H.264 encoder is running without OpenCL support."),
                               QStringLiteral("H.264 encoder has been initialized.")};
    QTRY_COMPARE(encoderLines(mvSink), expected);
}

void TestH264Codec::bitrateChangeReconfiguresWithoutReopening()
{
    H264VideoEncoder encoder;
    encoder.SetLogger(new H264VideoEncoderLogger2ICLogger);
    std::vector<uchar> out(1 << 20);
    int size = 0, type = 0;
    QVERIFY(encoder.Encode(flatPicture(64, 48, 1).constBits(), out.data(), int(out.size()), &size, 64, 48,
                           &type));
    // Waits for the last opening line before clearing, or a late one would spoil the empty-log
    // check at the end.
    QTRY_VERIFY(mvSink->contains(QStringLiteral("initialized")));
    mvSink->clear();
    encoder.SetBitrate(4000);
    encoder.SetBitrate(4000);
    QCOMPARE(encoder.GetBitrate(), 4000u);
    for (int i = 2; i < 5; ++i) {
        QVERIFY(encoder.Encode(flatPicture(64, 48, i).constBits(), out.data(), int(out.size()), &size, 64, 48,
                               &type));
        // Type 3 means the stream goes on; a reopened encoder would begin again with type 1.
        QCOMPARE(type, 3);
    }
    QVERIFY(encoder.IsInitialized());
    // Gives late lines time to arrive; without it an empty log would prove little.
    QTest::qWait(50);
    QCOMPARE(encoderLines(mvSink), QStringList());
}

void TestH264Codec::codecTruncatesBitrate()
{
    TVKH264Codec codec;
    // 2.9999 thousand is 2999.9, and the fraction is dropped rather than rounded up to 3000.
    codec.mpSetBitrate(2.9999f);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, flatPicture(64, 48, 1));
    codec.mpEncodeImage(&image, 64, 48);
    QCOMPARE(codec.mpGetEncoder()->GetBitrate(), 2999u);
}

void TestH264Codec::forcedIntraPicturesAcrossReopen_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QList<int>>("types");
    // A reset after the third picture; the fourth is the new stream's first picture.
    QTest::newRow("forced") << true << QList<int>{1, 1, 1, 1, 1, 3, 3};
    // Without forcing, type 1 appears only where a stream starts: at the first picture and at the
    // fourth, after the reset.
    QTest::newRow("automatic") << false << QList<int>{1, 3, 3, 1, 3, 3, 3};
}

void TestH264Codec::forcedIntraPicturesAcrossReopen()
{
    QFETCH(bool, force);
    QFETCH(QList<int>, types);
    H264VideoEncoder encoder;
    encoder.SetLogger(new H264VideoEncoderLogger2ICLogger);
    // Forcing does not last: with the flag still set, pictures one to five are type 1 and the
    // sixth and seventh are type 3.
    encoder.SetForceIntraFrames(force);
    std::vector<uchar> out(1 << 20);
    QList<int> seen;
    for (int i = 0; i < types.size(); ++i) {
        if (i == 3)
            encoder.Reset();
        int size = 0, type = 0;
        QVERIFY(encoder.Encode(flatPicture(64, 48, i).constBits(), out.data(), int(out.size()), &size, 64, 48,
                               &type));
        seen << type;
    }
    QCOMPARE(seen, types);
}

void TestH264Codec::sizeChangeReopensOnTheSameCall()
{
    TVKH264Codec codec;
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, flatPicture(1280, 720, 1));
    codec.mpEncodeImage(&image, 1280, 720);
    QVERIFY(codec.mpGetCodedSize() > 0);
    // The first opening must be fully logged before the log is cleared, so that the lines below
    // belong to the second.
    QTRY_VERIFY(mvSink->contains(QStringLiteral("H.264 encoder has been initialized.")));
    mvSink->clear();
    gfFillScreenGrabberImage(image, flatPicture(1920, 1080, 2));
    codec.mpEncodeImage(&image, 1920, 1080);
    QVERIFY(codec.mpGetEncoder()->IsInitialized());
    // The frame of this very call already has the new size and a coded picture, so the reopening
    // costs no picture.
    const Frame frame = parseFrame(*codec.mpGetOutput());
    QCOMPARE(frame.width, quint16(1920));
    QCOMPARE(frame.height, quint16(1080));
    QVERIFY(frame.length > 0);
    QTRY_VERIFY(encoderLines(mvSink).contains(QStringLiteral("H.264 encoder has been initialized.")));
    const QStringList lines = encoderLines(mvSink);
    QCOMPARE(lines.first(), QStringLiteral("H.264 encoder has been closed."));
    QCOMPARE(lines.last(), QStringLiteral("H.264 encoder has been initialized."));
}

void TestH264Codec::frameIsHeaderLengthAndPicture()
{
    TVKH264Codec codec;
    // The old contents must be replaced, not appended to: the header is expected at byte 0.
    QByteArray callersArray("stale");
    codec.mpSetOutput(&callersArray);
    codec.mpSetFrameNumber(0xA1B2C3D4);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, flatPicture(320, 240, 3));
    codec.mpEncodeImage(&image, 320, 240);
    // a1b2c3d4 is the number, 0140 is 320 and 00f0 is 240, each with the high byte first.
    QCOMPARE(callersArray.left(8), QByteArray::fromHex("a1b2c3d401400"
                                                       "0f0"));
    const Frame frame = parseFrame(callersArray);
    QCOMPARE(frame.length, qint64(codec.mpGetCodedSize()));
    QCOMPARE(callersArray.size(), 16 + codec.mpGetCodedSize());
    // An Annex B stream: every picture starts with a start code.
    QVERIFY(frame.payload.startsWith(QByteArray::fromHex("00000001")) ||
            frame.payload.startsWith(QByteArray::fromHex("000001")));
}

void TestH264Codec::failedPictureGivesSixteenByteFrame_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("nullImage");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no image") << 64 << 48 << true << "does not hold";
    QTest::newRow("image smaller than the size") << 128 << 48 << false << "does not hold";
}

void TestH264Codec::failedPictureGivesSixteenByteFrame()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, nullImage);
    QFETCH(QString, logged);
    TVKH264Codec codec;
    TVKScreenGrabberImage image(1);
    // For the 128 case the image is still 64 wide, so it holds less than the call asks for.
    gfFillScreenGrabberImage(image, flatPicture(width == 128 ? 64 : width, height, 1));
    codec.mpSetFrameNumber(7);
    codec.mpEncodeImage(nullImage ? nullptr : &image, width, height);
    // For 128x48 this is 00000007 0080 0030 and eight zero bytes: a header that gives length 0 and
    // no picture after it.
    const QByteArray expected = QByteArray::fromHex("00000007") + QByteArray(1, char(width >> 8)) +
                                QByteArray(1, char(width)) + QByteArray(1, char(height >> 8)) +
                                QByteArray(1, char(height)) + QByteArray(8, '\0');
    QCOMPARE(*codec.mpGetOutput(), expected);
    QTRY_VERIFY(mvSink->contains(logged));
}

void TestH264Codec::oversizedPictureNeverOverruns()
{
    // Photo content does not compress to 64 bytes, which both halves of the test depend on.
    const QImage picture = gfPhotoFrame(256, 128, 0);
    H264VideoEncoder encoder;
    encoder.SetLogger(new H264VideoEncoderLogger2ICLogger);
    // The guard bytes around the room must stay untouched (and ASan watches the heap block).
    std::vector<uchar> out(64 + 32, 0xEE);
    int size = -1, type = 0;
    // Out of 96 bytes, Encode gets the 64 from offset 16, which leaves 16 guard bytes on either
    // side.
    QVERIFY(!encoder.Encode(picture.constBits(), out.data() + 16, 64, &size, 256, 128, &type));
    QCOMPARE(size, 0);
    // Covers the room itself too: a picture that does not fit is not written even in part.
    QVERIFY(std::all_of(out.begin(), out.end(), [](uchar b) { return b == 0xEE; }));
    QTRY_VERIFY(mvSink->contains(QStringLiteral("does not fit into 64 bytes")));

    // The codec grows its buffer instead, so the picture reaches the output whole.
    TVKH264Codec codec(64);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, picture);
    codec.mpEncodeImage(&image, 256, 128);
    QVERIFY(codec.mpGetCodedSize() > 64);
    QCOMPARE(codec.mpGetOutput()->size(), 16 + codec.mpGetCodedSize());
    // A codec with its default buffer must give the same coded bytes, so growing the buffer
    // neither cuts nor alters the picture.
    TVKH264Codec roomy;
    roomy.mpEncodeImage(&image, 256, 128);
    QCOMPARE(codec.mpGetOutput()->mid(16), roomy.mpGetOutput()->mid(16));
}

void TestH264Codec::codecWithoutFrameBufferWritesEmptyFrames()
{
    // Half the address space cannot be allocated, so the codec is left without a frame buffer.
    TVKH264Codec codec(~size_t(0) / 2);
    QTRY_VERIFY(mvSink->contains(QStringLiteral("H264: Error in memory allocation-Framebuffer.")));
    QCOMPARE(codec.mpGetOutput(), nullptr);
    TVKScreenGrabberImage image(1);
    gfFillScreenGrabberImage(image, flatPicture(64, 48, 1));
    // With neither frame buffer nor output array the call has nowhere to write and must simply
    // return.
    codec.mpEncodeImage(&image, 64, 48);
    QByteArray output;
    codec.mpSetOutput(&output);
    codec.mpEncodeImage(&image, 64, 48);
    // Number 0, then 0040 and 0030 for 64x48, then length 0 in eight bytes.
    QCOMPARE(output, QByteArray::fromHex("00000000004000300000000000000000"));
}

// 120 1080p frames, text then a moving photo, through the codec at 10 Mbit/s; ffprobe must count
// every picture and ffmpeg's PSNR against the source must show good quality.
void TestH264Codec::sequenceDecodesWithReferenceDecoder()
{
    const int width = 1920, height = 1080, frames = 120;
    auto source = [&](int i) {
        return i < frames / 2 ? gfDesktopFrame(width, height, i) : gfPhotoFrame(width, height, i);
    };
    TempDir dir;
    QFile stream(dir.file(QStringLiteral("sequence.h264")));
    QFile raw(dir.file(QStringLiteral("source.bgra")));
    QVERIFY(stream.open(QIODevice::WriteOnly));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    TVKH264Codec codec;
    TVKScreenGrabberImage image(1);
    for (int i = 0; i < frames; ++i) {
        const QImage picture = source(i);
        // A 1080p RGB32 row has no padding and, on little-endian machines, lies in memory as blue,
        // green, red and filler, which is what the bgra input to ffmpeg expects.
        raw.write(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes());
        gfFillScreenGrabberImage(image, picture);
        codec.mpSetFrameNumber(quint32(i * 40));
        codec.mpEncodeImage(&image, width, height);
        const Frame frame = parseFrame(*codec.mpGetOutput());
        QCOMPARE(frame.number, quint32(i * 40));
        QCOMPARE(frame.length, qint64(frame.payload.size()));
        // Without the 16-byte headers the file is a plain H.264 stream that the tools can read.
        stream.write(frame.payload);
    }
    // Closing flushes both files; the tools could otherwise miss the buffered end.
    stream.close();
    raw.close();

    const QString counted = runTool(
        QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                    "stream=nb_read_frames", "-of", "csv=p=0", stream.fileName()});
    QCOMPARE(counted.trimmed(), QString::number(frames));
    const QString report =
        runTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostats", "-f", "h264", "-i", stream.fileName(),
                                           "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080", "-i",
                                           raw.fileName(), "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"});
    // Picks the luma value out of the summary, which covers the whole sequence.
    const QRegularExpressionMatch y = QRegularExpression(QStringLiteral("PSNR y:([0-9.]+)")).match(report);
    QVERIFY2(y.hasMatch(), qPrintable(report.right(2000)));
    QVERIFY2(y.captured(1).toDouble() >= 35.0, qPrintable(y.captured(0)));
}

void TestH264Codec::bandedConversionEqualsOneCall_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threads");
    QTest::newRow("1080p, two threads") << 1920 << 1080 << 2;
    // Odd sizes round chroma up: 1281x723 gives 641x362.
    QTest::newRow("odd width and height, two threads") << 1281 << 723 << 2;
    // 630 rows over two threads are 315 each, which four does not divide.
    QTest::newRow("band rows not a multiple of four") << 1000 << 630 << 2;
    QTest::newRow("smallest banded picture, three threads") << 640 << 480 << 3;
    QTest::newRow("below the banding size") << 320 << 241 << 2;
    QTest::newRow("one thread") << 1281 << 723 << 1;
}

void TestH264Codec::bandedConversionEqualsOneCall()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threads);
    // Random pixels and padded strides: a band that starts on the wrong row or chroma row, or writes
    // past its rows, leaves planes or padding different from one conversion of the whole picture.
    const int bgraStride = width * 4 + 12;
    std::vector<uchar> bgra(size_t(bgraStride) * height);
    // A fixed seed, so a failure repeats on the next run.
    std::mt19937 random(7);
    std::generate(bgra.begin(), bgra.end(), [&] { return uchar(random()); });
    // The strides exceed the rows by 12, 40 and 24 bytes, so code that mistakes width for stride,
    // or one stride for another, shows up.
    const int yStride = width + 40;
    const int chromaStride = (width + 1) / 2 + 24;
    const int chromaRows = (height + 1) / 2;
    struct Planes
    {
        std::vector<uchar> y, u, v;
    };
    auto planes = [&] {
        // Each plane has its own fill value and 64 spare bytes at the end; both sets start out
        // equal, so the padding can be compared along with the pixels.
        return Planes{std::vector<uchar>(size_t(yStride) * height + 64, 0xA5),
                      std::vector<uchar>(size_t(chromaStride) * chromaRows + 64, 0x5A),
                      std::vector<uchar>(size_t(chromaStride) * chromaRows + 64, 0x3C)};
    };
    Planes whole = planes();
    platform::convertBgraToI420(bgra.data(), bgraStride, width, height, whole.y.data(), yStride,
                                whole.u.data(), chromaStride, whole.v.data(), chromaStride);
    Planes banded = planes();
    TVKTileWorkers workers(threads);
    // Several pictures through one worker set, as an encoder converts them.
    for (int picture = 0; picture < 3; ++picture)
        gfConvertBgraToI420InBands(&workers, bgra.data(), bgraStride, width, height, banded.y.data(), yStride,
                                   banded.u.data(), chromaStride, banded.v.data(), chromaStride);
    QVERIFY(banded.y == whole.y);
    QVERIFY(banded.u == whole.u);
    QVERIFY(banded.v == whole.v);
}

QTEST_MAIN(TestH264Codec)
#include "tst_H264Codec.moc"
