#include "GrabberFixtures.h"
#include "TVKFrameUpdateImage.h"
#include "TVKH264Codec.h"
#include "TVKHybridCodec.h"
#include "TVKTimestampProvider.h"
#include "TVKVantuCapturingElement.h"
#include "TempDir.h"
#include "TestServer.h"
#include "XwdFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstring>

// Xlib's macros clash with Qt's headers, so X comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const int kSteps = 3;
// A frame stamped this long before the next step began surely shows the previous one.
const quint32 kStepMargin = 300;

QRect flatArea(int step)
{
    return QRect(120 + 90 * step, 620, 420, 300);
}

// One step of the moving content: flat areas, text and a photo-like area, each moved a little.
QImage renderStep(int step, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xe0, 0xe0, 0xe0));
    QPainter painter(&image);
    painter.fillRect(flatArea(step), QColor(0x20, 0x40, 0xa0));
    painter.fillRect(QRect(1500 - 80 * step, 80, 300, 200), QColor(0xc0, 0x30, 0x30));
    painter.fillRect(QRect(80, 60, 900, 500), Qt::white);
    QFont font;
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 10; ++line)
        painter.drawText(
            100 + 30 * step, 100 + 44 * line,
            QStringLiteral("Step %1, line %2: the quick brown fox jumps over the lazy dog 0123456789")
                .arg(step)
                .arg(line));
    painter.end();
    const QRect photo(1050 - 60 * step, 420, 720, 560);
    for (int y = photo.top(); y <= photo.bottom(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = photo.left(); x <= photo.right(); ++x) {
            const double u = (x - photo.left() + 25 * step) / 47.0;
            const double v = (y - photo.top()) / 31.0;
            const int noise = int((quint32(x * 2654435761u) ^ quint32(y * 40503u)) % 3) - 1;
            const double detail = 12 * std::sin(u * 5.3) * std::sin(v * 4.1);
            const int r = qBound(0, int(128 + 90 * std::sin(u) * std::cos(v / 2) + detail) + noise, 255);
            const int g = qBound(0, int(120 + 80 * std::cos(u / 3 + v)) + noise, 255);
            const int b = qBound(0, int(100 + 70 * std::sin(v + u / 5)) + noise, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// Shows the picture as the root window's background, through a connection of the test's own.
void showOnScreen(Display *display, const QImage &picture)
{
    const int screen = DefaultScreen(display);
    const Window root = DefaultRootWindow(display);
    const Pixmap pixmap = XCreatePixmap(display, root, picture.width(), picture.height(), 24);
    XImage *image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                 const_cast<char *>(reinterpret_cast<const char *>(picture.constBits())),
                                 picture.width(), picture.height(), 32, picture.bytesPerLine());
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, picture.width(), picture.height());
    XFreeGC(display, gc);
    image->data = nullptr;
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XFreePixmap(display, pixmap);
    XSync(display, False);
}

// Y of BT.601 limited range, as the encoder converts.
QByteArray lumaOf(const QImage &image)
{
    QByteArray luma(image.width() * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double value =
                16.0 + (65.481 * qRed(row[x]) + 128.553 * qGreen(row[x]) + 24.966 * qBlue(row[x])) / 255.0;
            luma[y * image.width() + x] = char(qBound(0, int(std::lround(value)), 255));
        }
    }
    return luma;
}

double psnr(const uchar *a, const uchar *b, qint64 count)
{
    double sum = 0;
    for (qint64 i = 0; i < count; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}

double rgbPsnr(const QImage &a, const QImage &b)
{
    QByteArray left;
    QByteArray right;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            left.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
            right.append(char(qRed(q))).append(char(qGreen(q))).append(char(qBlue(q)));
        }
    return psnr(reinterpret_cast<const uchar *>(left.constData()),
                reinterpret_cast<const uchar *>(right.constData()), left.size());
}

} // namespace

class TestChain : public QObject
{
    Q_OBJECT
private:
    Display *mvDisplay = nullptr;
    QSize mvScreenSize;
    TVKTimerTimestampProvider mvTimer;
    TVKTimestampProxy mvClock{&mvTimer};
    TempDir mvRuntime;

    struct Run
    {
        QList<TestServer::Frame> frames;
        QList<QImage> snapshots;
        QList<quint32> stepStarts;
    };

    // Streams the moving content through the whole chain with the server's codec.
    void stream(TestServer &server, Run &run, int engineType = 1)
    {
        server.mvEngineType = engineType;
        server.mvFrameRate = 10.0f;
        server.mvMaxLoad = 100;
        server.setRegion(QRect(QPoint(0, 0), mvScreenSize));
        ProbedGrabberThread thread(&server, &mvClock, nullptr);
        thread.mpResume();
        thread.mpStart(false);
        for (int step = 0; step < kSteps; ++step) {
            run.stepStarts.append(mvClock.mpGetTimestamp());
            const QImage picture = renderStep(step, mvScreenSize);
            showOnScreen(mvDisplay, picture);
            run.snapshots.append(xwdRootSnapshot());
            QVERIFY(!run.snapshots.last().isNull());
            const quint32 shown = mvClock.mpGetTimestamp();
            auto framesSince = [&server, shown] {
                int count = 0;
                for (const TestServer::Frame &frame : server.frames())
                    count += frame.timestamp > shown + kStepMargin;
                return count;
            };
            // Generous: a sanitizer build on a loaded machine encodes 1080p frames many times slower.
            QTRY_VERIFY_WITH_TIMEOUT(framesSince() >= 15, 150000);
        }
        run.stepStarts.append(mvClock.mpGetTimestamp() + kStepMargin);
        thread.mpStop();
        // The stop ended the run within the thread's own patience rather than giving up on it.
        QVERIFY(thread.isFinished());
        QCoreApplication::processEvents(); // deliver the last queued frames
        run.frames = server.frames();
    }

    // Index of the last frame that shows the step.
    static int lastFrameOf(const Run &run, int step)
    {
        int last = -1;
        for (int i = 0; i < run.frames.size(); ++i)
            if (run.frames.at(i).timestamp + kStepMargin < run.stepStarts.at(step + 1) &&
                run.frames.at(i).timestamp > run.stepStarts.at(step))
                last = i;
        return last;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mvRuntime.isValid());
        QFile::setPermissions(mvRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mvRuntime.path()));
        // The capture engine records the machine settings it changes: keep them out of the user's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(mvRuntime.path()));
        mvDisplay = XOpenDisplay(nullptr);
        QVERIFY(mvDisplay);
        mvScreenSize = QSize(DisplayWidth(mvDisplay, DefaultScreen(mvDisplay)),
                             DisplayHeight(mvDisplay, DefaultScreen(mvDisplay)));
        QCOMPARE(mvScreenSize, QSize(1920, 1080));
    }

    void cleanupTestCase()
    {
        TVKVantuCapturingElement::mpReleaseGrabix();
        if (mvDisplay)
            XCloseDisplay(mvDisplay);
    }

    void h264FramesDecodeInFfmpeg_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::newRow("own capture") << 1;
        QTest::newRow("capture engine, basic") << 2;
    }

    void h264FramesDecodeInFfmpeg()
    {
        QFETCH(int, engineType);
        TVKH264Codec codec;
        TestServer server;
        server.mvCodecType = 2;
        server.mvCodec = &codec;
        Run run;
        stream(server, run, engineType);

        TempDir dir;
        QByteArray elementary;
        for (const TestServer::Frame &frame : qAsConst(run.frames)) {
            QVERIFY(frame.payload.size() > 16);
            elementary += frame.payload.mid(16);
        }
        const QString file = dir.write(QStringLiteral("stream.h264"), elementary);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "h264", "-i", file, "-f", "rawvideo",
                                                "-pix_fmt", "yuv420p", "-fps_mode", "passthrough", "-"});
        // Only a guard against a hang: on a loaded machine the decoder gets little of a core.
        QVERIFY(ffmpeg.waitForFinished(480000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        const QByteArray decoded = ffmpeg.readAllStandardOutput();
        const qint64 lumaSize = qint64(mvScreenSize.width()) * mvScreenSize.height();
        const qint64 frameSize = lumaSize * 3 / 2;
        QCOMPARE(decoded.size() / frameSize, qint64(run.frames.size()));

        for (int step = 0; step < kSteps; ++step) {
            const int last = lastFrameOf(run, step);
            QVERIFY(last >= 0);
            const QByteArray expected = lumaOf(run.snapshots.at(step));
            const double quality =
                psnr(reinterpret_cast<const uchar *>(decoded.constData()) + last * frameSize,
                     reinterpret_cast<const uchar *>(expected.constData()), lumaSize);
            qInfo("step %d: %.2f dB", step, quality);
            QVERIFY2(quality >= 35.0, qPrintable(QStringLiteral("step %1: %2 dB").arg(step).arg(quality)));
        }
    }

    void hybridFramesDecodeInOurDecoder()
    {
        TVKHybridCodec codec;
        TestServer server;
        server.mvCodecType = 1;
        server.mvCodec = &codec;
        Run run;
        stream(server, run);

        TVKHybridCodec decoder;
        TVKFrameUpdateImage picture;
        int frame = 0;
        for (int step = 0; step < kSteps; ++step) {
            const int last = lastFrameOf(run, step);
            QVERIFY(last >= 0);
            for (; frame <= last; ++frame) {
                QRegion updated;
                decoder.mpDecode(run.frames.at(frame).payload, &picture, &updated,
                                 QRect(QPoint(0, 0), mvScreenSize));
            }
            const QImage decoded = picture.mpGetQImage();
            QCOMPARE(decoded.size(), mvScreenSize);
            const QImage &expected = run.snapshots.at(step);
            const double quality = rgbPsnr(decoded, expected);
            QVERIFY2(quality >= 30.0, qPrintable(QStringLiteral("step %1: %2 dB").arg(step).arg(quality)));
            // Flat areas go as colour runs: exact.
            const QRect flat = flatArea(step).adjusted(64, 64, -64, -64);
            for (int y = flat.top(); y <= flat.bottom(); y += 7)
                for (int x = flat.left(); x <= flat.right(); x += 7)
                    QCOMPARE(decoded.pixel(x, y) & 0xffffff, expected.pixel(x, y) & 0xffffff);
        }
    }
};

QTEST_MAIN(TestChain)
#include "tst_Chain.moc"
