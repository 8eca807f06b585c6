#include "ButtonSession.h"
#include "CapturingLogSink.h"
#include "FakeDesktop.h"
#include "MediaEnd.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace {

// A grey desktop with a white bar moving across it, drawn on the test display's root window.
class MovingPattern
{
public:
    MovingPattern() : mDisplay(XOpenDisplay(nullptr))
    {
        // A busy display server may turn a connection away for a moment.
        for (int i = 0; !mDisplay && i < 20; ++i) {
            QThread::msleep(100);
            mDisplay = XOpenDisplay(nullptr);
        }
        if (!mDisplay)
            return;
        mTimer.setInterval(30);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { draw(); });
        mTimer.start();
        draw();
    }
    void movePointer(int x, int y)
    {
        XTestFakeMotionEvent(mDisplay, -1, x, y, 0);
        XFlush(mDisplay);
    }
    ~MovingPattern()
    {
        mTimer.stop();
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }
    bool ok() const { return mDisplay != nullptr; }

private:
    void draw()
    {
        const Window root = DefaultRootWindow(mDisplay);
        GC gc = XCreateGC(mDisplay, root, 0, nullptr);
        XSetForeground(mDisplay, gc, 0x808080);
        XFillRectangle(mDisplay, root, gc, 0, 0, 1366, 768);
        XSetForeground(mDisplay, gc, 0xffffff);
        XFillRectangle(mDisplay, root, gc, (mStep++ * 13) % 1200, 0, 100, 768);
        XFreeGC(mDisplay, gc);
        XFlush(mDisplay);
    }

    Display *mDisplay;
    QTimer mTimer;
    int mStep = 0;
};

// A Button session whose media port leads to the media end.
struct VideoSession
{
    explicit VideoSession(int engineType) : media(std::string(32, '\x11'), std::string(16, '\x22'))
    {
        media.listen();
        button = std::make_unique<ButtonSession>("baseunit", media.port(), "");
        button->server->setCapturingEngineType(engineType);
    }
    ~VideoSession() { button.reset(); }
    bool share()
    {
        QSignalSpy connected(button->server.get(), &UPServer::sgConnected);
        QSignalSpy onDisplay(button->server.get(), &UPServer::sgIsOnDisplay);
        button->server->connectToBaseUnit();
        if (!connected.wait(20000))
            return false;
        button->server->addToDisplay(false);
        return onDisplay.count() > 0 || onDisplay.wait(5000);
    }

    MediaEnd media;
    std::unique_ptr<ButtonSession> button;
};

// Waits in the event loop: the emulated Base Unit's ends share this thread, and a media end that falls
// silent for seconds is rightly cut off by the client, which would count as more connections.
QString run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start(program, arguments);
    if (!finished.wait(60000))
        return QStringLiteral("%1 did not finish").arg(program);
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError()).right(400);
    return QString();
}

// The frame numbers each media connection received, for a failure's message.
QString frameNumbers(const MediaEnd &media)
{
    QStringList out;
    for (const MediaEnd::Connection &connection : media.connections()) {
        QStringList numbers;
        for (const MediaEnd::Video &video : connection.videos)
            numbers << QString::number(video.frameNumber);
        out << QStringLiteral("[%1]").arg(numbers.join(' '));
    }
    return QStringLiteral("%1 unacknowledged, at most %2; frames: %3")
        .arg(media.unacknowledged())
        .arg(media.mostUnacknowledged())
        .arg(out.join(' '));
}

} // namespace

class TestVideoE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The spy in run() records QProcess::finished, whose status argument is no registered type.
        qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    }
    void init()
    {
        installDesktop(1366, 768);
        mvSink = CapturingLogSink::attach(0);
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : mvSink->messages().mid(mvSink->messages().size() - 200))
                qInfo().noquote() << line;
        }
        mvSink->detach();
        TVKDesktop::mpResetDesktopConfig(nullptr);
    }

    void sharesTheDesktop_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::newRow("our own grab") << 1;
        QTest::newRow("capture engine") << 2;
    }

    // The desktop arrives as H.264 that a decoder we did not write reads: 1376 x 768, a key frame
    // first, the ten padding columns black. Held acknowledgements stall the stream at ten frames;
    // after a lost media connection it starts again with a key frame under new counters.
    void sharesTheDesktop()
    {
        QFETCH(int, engineType);
        MovingPattern pattern;
        QVERIFY(pattern.ok());
        TempDir dir;
        const QString dump = dir.path() + QStringLiteral("/video.h264");
        VideoSession s(engineType);
        QVERIFY(s.media.dumpTo(dump));
        QVERIFY(s.share());
        // A hang guard: a sanitizer build on a busy machine grabs and codes a frame or two a second.
        QTRY_VERIFY_WITH_TIMEOUT(s.media.videoCount() >= 30, 90000);
        const MediaEnd::Connection first = s.media.connections().value(0);
        QCOMPARE(first.descriptor, s.button->server->sessionID() + QStringLiteral("/1/1/video"));
        QCOMPARE(int(first.videos[0].frameType), 1);
        QCOMPARE(int(first.videos[0].width), 1376);
        QCOMPARE(int(first.videos[0].height), 768);
        QVERIFY2(s.media.faults().isEmpty(), qPrintable(s.media.faults().join('\n')));

        // A decoder of our choosing reads the stream: a copy of it, as the recording goes on meanwhile.
        const QString decoded = dir.path() + QStringLiteral("/decoded.h264");
        QVERIFY(QFile::copy(dump, decoded));
        QByteArray probe;
        QString error =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_frames"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), QStringLiteral("-show_entries"),
                 QStringLiteral("frame=key_frame,width,height"), decoded},
                &probe);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<QByteArray> frames = probe.trimmed().split('\n');
        QVERIFY(frames.size() >= 30);
        QVERIFY2(frames.first().startsWith("1,1376,768"), frames.first().constData());
        QByteArray gray;
        error = run(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), decoded,
                     QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-f"),
                     QStringLiteral("rawvideo"), QStringLiteral("-")},
                    &gray);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const int frameBytes = 1376 * 768;
        QVERIFY(gray.size() >= frameBytes);
        const uchar *last =
            reinterpret_cast<const uchar *>(gray.constData()) + (gray.size() / frameBytes - 1) * frameBytes;
        auto columnMean = [&](int x) {
            int sum = 0;
            for (int y = 0; y < 768; ++y)
                sum += last[y * 1376 + x];
            return sum / 768;
        };
        QVERIFY2(columnMean(1365) > 80, qPrintable(QString::number(columnMean(1365))));
        for (int x = 1368; x < 1376; ++x)
            QVERIFY2(columnMean(x) < 20, qPrintable(QStringLiteral("%1: %2").arg(x).arg(columnMean(x))));

        // Held acknowledgements: ten frames in flight, then nothing. A media connection that a
        // loaded machine loses meanwhile starts its own count, so the window is judged per
        // connection.
        s.media.setAcknowledge(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.media.unacknowledged(), 10, 30000);
        const int stalled = s.media.videoCount();
        const int connections = s.media.connections().size();
        QTest::qWait(1500);
        QVERIFY2(s.media.mostUnacknowledged() == 10, qPrintable(frameNumbers(s.media)));
        if (s.media.connections().size() == connections)
            QVERIFY2(s.media.videoCount() == stalled, qPrintable(frameNumbers(s.media)));
        else
            qInfo().noquote() << "The media connection was replaced during the stall:"
                              << frameNumbers(s.media);
        s.media.setAcknowledge(true);
        while (s.media.acknowledgeOne()) {
        }
        QTRY_VERIFY_WITH_TIMEOUT(s.media.videoCount() > stalled + 5, 20000);

        // A lost media connection: a new one a second later, new counters, a key frame first.
        const int beforeDrop = s.media.connections().size();
        s.media.drop();
        QTRY_COMPARE_WITH_TIMEOUT(s.media.connections().size(), beforeDrop + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.media.connections().last().videos.empty(), 20000);
        QCOMPARE(int(s.media.connections().last().videos[0].frameType), 1);
        QVERIFY(s.media.connections().last().nonce != s.media.connections()[beforeDrop - 1].nonce);
        QVERIFY(!mvSink->contains(QStringLiteral("nonces are used twice")));

        // The pointer: its shape once, as PNG pictures, then coordinates.
        UnifiedBaseUnit *unit = s.button->site.connected();
        QVERIFY(unit);
        // The display outlives the rows (its server does not reset), and so does the pointer: each row
        // moves it to places of its own, so every move is a change.
        const int place = 200 + 40 * engineType;
        pattern.movePointer(place, place + 100);
        auto events = [unit] {
            QStringList out;
            for (const std::string &e : unit->pointerEvents())
                out << QString::fromStdString(e);
            return out;
        };
        // Hang guards: on a busy machine the pointer crosses the Button link as slowly as the video.
        QTRY_VERIFY_WITH_TIMEOUT(!events().filter(QStringLiteral("description")).isEmpty(), 60000);
        pattern.movePointer(place + 10, place + 110);
        const QString moved = QStringLiteral("coordinates %1,%2,1").arg(place + 10).arg(place + 110);
        QTRY_VERIFY2_WITH_TIMEOUT(events().contains(moved), qPrintable(events().join(QStringLiteral("; "))),
                                  60000);
        QCOMPARE(events().filter(QStringLiteral("description")).size(), 1);
        const QStringList sizes =
            events().filter(QStringLiteral("description")).first().section(' ', 2).split('/');
        const std::string &bytes = unit->cursorBytes();
        int at = 0;
        int pictures = 0;
        for (const QString &size : sizes) {
            if (size.toInt() == 0)
                continue;
            QVERIFY(
                !QImage::fromData(QByteArray::fromRawData(bytes.data() + at, size.toInt()), "PNG").isNull());
            at += size.toInt();
            ++pictures;
        }
        QVERIFY(pictures >= 2);
        QVERIFY2(s.media.faults().isEmpty(), qPrintable(s.media.faults().join('\n')));
        QVERIFY2(s.media.mostUnacknowledged() == 10, qPrintable(frameNumbers(s.media)));
    }

private:
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(TestVideoE2E)
#include "tst_VideoE2E.moc"
