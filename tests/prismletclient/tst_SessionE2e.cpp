#include "PrismletClient.h"
#include "PrismletDataReceiver.h"
#include "PrismletReceiver.h"
#include "PrismletTestKit.h"
#include "QlpTcpChannel.h"
#include "TVKDesktop.h"
#include "TempDir.h"

#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QTest>

#include <memory>

#include <X11/Xlib.h>

namespace {

const std::string kKey(reinterpret_cast<const char *>(PrismletReceiver::kKey), 4);
constexpr int kBarHeight = 40;

// Large colour fields (easy on JPEG) under a bar in which a square moves, so the desktop changes.
QImage fields(QSize size)
{
    static const QColor colours[] = {Qt::red,   Qt::darkGreen, Qt::blue,       Qt::yellow,
                                     Qt::cyan,  Qt::magenta,   Qt::gray,       Qt::darkRed,
                                     Qt::white, Qt::darkBlue,  Qt::darkYellow, Qt::black};
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 4, h = size.height() / 3;
    for (int i = 0; i < 12; ++i)
        painter.fillRect(QRect((i % 4) * w, (i / 4) * h, w, h), colours[i]);
    return image;
}

// Paints the fields on the X root window and moves a square along the bar at the top every 40 ms
// (through Xlib, so the test needs no GUI application of its own).
class RootPattern
{
public:
    RootPattern() : mvDisplay(XOpenDisplay(nullptr))
    {
        if (!mvDisplay)
            return;
        mvRoot = DefaultRootWindow(mvDisplay);
        mvGc = XCreateGC(mvDisplay, mvRoot, 0, nullptr);
        const QImage image = fields(QSize(1920, 1080));
        const int w = 1920 / 4, h = 1080 / 3;
        for (int i = 0; i < 12; ++i)
            fill(QRect((i % 4) * w, (i / 4) * h, w, h), image.pixel((i % 4) * w, (i / 4) * h));
        moveSquare();
        mvTimer.setInterval(40);
        QObject::connect(&mvTimer, &QTimer::timeout, [this] { moveSquare(); });
        mvTimer.start();
    }
    ~RootPattern()
    {
        if (!mvDisplay)
            return;
        XFreeGC(mvDisplay, mvGc);
        XCloseDisplay(mvDisplay);
    }
    bool isValid() const { return mvDisplay != nullptr; }

private:
    void fill(const QRect &rect, QRgb colour)
    {
        XSetForeground(mvDisplay, mvGc, colour & 0xFFFFFF);
        XFillRectangle(mvDisplay, mvRoot, mvGc, rect.x(), rect.y(), unsigned(rect.width()),
                       unsigned(rect.height()));
    }
    void moveSquare()
    {
        mvX = (mvX + 16) % (1920 - kBarHeight);
        fill(QRect(0, 0, 1920, kBarHeight), qRgb(0, 0, 0));
        fill(QRect(mvX, 0, kBarHeight, kBarHeight), qRgb(255, 255, 255));
        XFlush(mvDisplay);
    }

    Display *mvDisplay;
    Window mvRoot = 0;
    GC mvGc = nullptr;
    QTimer mvTimer;
    int mvX = 0;
};

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return "failed: " + process.readAllStandardError();
    return process.readAllStandardOutput().trimmed();
}

// PSNR in dB of a PNM against the expected picture (PPM), rows from `skip` on.
double psnr(const QString &decoded, const QString &expected, int skip)
{
    const QString program = QStringLiteral("import math, sys\n"
                                           "def ppm(path):\n"
                                           "    data = open(path, 'rb').read()\n"
                                           "    parts = data.split(maxsplit=4)\n"
                                           "    assert parts[0] == b'P6', parts[0]\n"
                                           "    return int(parts[1]), int(parts[2]), parts[4]\n"
                                           "w, h, a = ppm(sys.argv[1])\n"
                                           "w2, h2, b = ppm(sys.argv[2])\n"
                                           "assert (w, h) == (w2, h2), (w, h, w2, h2)\n"
                                           "skip = int(sys.argv[3]) * w * 3\n"
                                           "diff = sum((x - y) ** 2 for x, y in zip(a[skip:], b[skip:]))\n"
                                           "mse = diff / (len(a) - skip)\n"
                                           "print(99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse))\n");
    const QByteArray out =
        run(QStringLiteral("python3"), {"-c", program, decoded, expected, QString::number(skip)});
    bool ok = false;
    const double value = out.toDouble(&ok);
    if (!ok)
        qWarning() << out;
    return ok ? value : 0.0;
}

} // namespace

class TestSessionE2e : public QObject
{
    Q_OBJECT

private slots:
    void mirrorsTheDesktop()
    {
        RootPattern pattern;
        QVERIFY(pattern.isValid());
        TVKDesktop::mpResetDesktopConfig(nullptr);
        TempDir folder;

        PrismletReceiver command;
        PrismletDataReceiver data(kKey);
        QVERIFY(command.start() && data.start());
        QlpTcpChannel commandChannel("127.0.0.1", command.port());
        QlpTcpChannel dataChannel("127.0.0.1", data.port());
        PrismletClient client;
        PrismletLoginParams params;
        params.channel = &commandChannel;
        params.userName = "presenter";
        QCOMPARE(client.mpLogin(params), 0);
        QCOMPARE(client.mpExtendedLogin(&dataChannel), 0);
        QTRY_COMPARE(data.goodSenderIds(), 1);

        // Layout 1: JPEG records in the left half.
        command.setStartAnswer(1);
        command.sendCommand(0x86, std::string(1, '\x01'));
        QVERIFY(data.waitForRecords(5, 30000));
        command.sendCommand(0x88, std::string(1, '\0'));
        QTest::qWait(500);
        const auto jpegRecords = data.records();
        QTest::qWait(500);
        QVERIFY(data.records().size() <= jpegRecords.size() + 1);

        // The fields drawn at the frame's size are the desktop's fields scaled to it.
        const QImage expected = fields(QSize(960, 528));
        QVERIFY(expected.save(folder.file("expected.ppm"), "PPM"));
        for (size_t i = 0; i < jpegRecords.size(); ++i) {
            const PrismletDataReceiver::Record &r = jpegRecords[i];
            QVERIFY(r.valid);
            QCOMPARE(r.serial, uint32_t(i + 1));
            QCOMPARE(r.codec, uint8_t(4));
            QCOMPARE(r.layout, uint8_t(1));
            QCOMPARE(QRect(QPoint(r.x1, r.y1), QPoint(r.x2, r.y2)), QRect(0, 276, 960, 528));
            QCOMPARE(r.rawSize, uint32_t(r.bpp) * 960 * 528 / 8);
            const QString jpeg =
                folder.write(QStringLiteral("frame%1.jpg").arg(i), QByteArray::fromStdString(r.payload));
            const QString decoded = folder.file(QStringLiteral("frame%1.ppm").arg(i));
            QCOMPARE(run(QStringLiteral("djpeg"), {"-ppm", "-outfile", decoded, jpeg}), QByteArray());
            const double db = psnr(decoded, folder.file("expected.ppm"), 528 * kBarHeight / 1080 + 4);
            QVERIFY2(db >= 30.0, qPrintable(QStringLiteral("frame %1: %2 dB").arg(i).arg(db)));
        }

        // Layout 0x80: H.264 records, while the receiver is slow to acknowledge.
        data.setAckDelayMs(150);
        const size_t first = data.records().size();
        command.setStartAnswer(0x80);
        command.sendCommand(0x86, std::string(1, '\x80'));
        QVERIFY(data.waitForRecords(first + 8, 60000));
        command.sendCommand(0x88, std::string(1, '\0'));
        QTest::qWait(500);
        const auto all = data.records();
        QVERIFY(data.maxUnacknowledged() <= 4);
        QByteArray stream;
        int count = 0;
        for (size_t i = first; i < all.size(); ++i) {
            QVERIFY(all[i].valid);
            QCOMPARE(all[i].codec, uint8_t(7));
            QCOMPARE(all[i].serial, uint32_t(i - first + 1));
            QCOMPARE(QRect(QPoint(all[i].x1, all[i].y1), QPoint(all[i].x2, all[i].y2)),
                     QRect(0, 0, 1920, 1080));
            stream += QByteArray::fromStdString(all[i].payload);
            ++count;
        }
        const QString h264 = folder.write(QStringLiteral("stream.h264"), stream);
        QCOMPARE(run(QStringLiteral("ffprobe"),
                     {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height,nb_read_frames", "-of", "csv=p=0", h264}),
                 QByteArray("1920,1080,") + QByteArray::number(count));
        client.mpLogout();
    }
};

QObject *makeSessionE2eTest()
{
    return new TestSessionE2e;
}
#include "tst_SessionE2e.moc"
