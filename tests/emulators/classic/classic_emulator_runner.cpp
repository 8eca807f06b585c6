// The classic Base Unit emulator as a process of its own, for whole-program runs driven from a shell.
// Listens on 127.0.0.1 at a free port and prints that port as the first line of its output. With
// --record <folder> it keeps what arrives:
//   frames.h264  the H.264 video frames, their headers stripped, one after the other (Annex B)
//   frames.txt   one line per video frame: milliseconds since start, payload bytes
//   core.txt     the core connection's messages, one a line
// With --closed the port is closed again at once (connection attempts fail) until SIGUSR1 opens it.
// With --later-prefix <attribute> SIGUSR2 sends a setPrefix with that prefix (written as an XML
// attribute value), then drops the core connection and, a second later, the admin connection, so that
// new ones are made with whatever prefix the client took.
// Ends on SIGTERM or SIGINT and then prints "frames <count>".
//
//   classic_emulator_runner [--record <folder>] [--closed] [--later-prefix <attribute>]

#include "ClassicBaseUnitEmulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int cFrameHeaderBytes = 16;
int gSignalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
}

int usage()
{
    std::fputs("usage: classic_emulator_runner [--record <folder>] [--closed] [--later-prefix <attribute>]\n",
               stderr);
    return 2;
}

// Appends to a file of the record folder, flushed at once so a reader sees every frame.
class Recorder
{
public:
    bool open(const QString &folder)
    {
        if (!QDir().mkpath(folder))
            return false;
        mvStream.setFileName(QDir(folder).filePath(QStringLiteral("frames.h264")));
        mvFrames.setFileName(QDir(folder).filePath(QStringLiteral("frames.txt")));
        mvCore.setFileName(QDir(folder).filePath(QStringLiteral("core.txt")));
        const auto mode = QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered;
        return mvStream.open(mode) && mvFrames.open(mode) && mvCore.open(mode);
    }
    bool isOpen() const { return mvStream.isOpen(); }

    void frame(const ClassicBaseUnitEmulator::DataBlock &block)
    {
        const QByteArray payload = block.plain.mid(cFrameHeaderBytes);
        mvStream.write(payload);
        mvFrames.write(QByteArray::number(block.atMs) + ' ' + QByteArray::number(payload.size()) + '\n');
    }
    void core(const QString &text) { mvCore.write(text.toUtf8().replace('\n', ' ') + '\n'); }

private:
    QFile mvStream;
    QFile mvFrames;
    QFile mvCore;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    Recorder recorder;
    bool closed = false;
    QString laterPrefix;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--closed")) {
            closed = true;
        } else if (arguments[i] == QLatin1String("--later-prefix") && i + 1 < arguments.size()) {
            laterPrefix = arguments[++i];
        } else if (arguments[i] == QLatin1String("--record") && i + 1 < arguments.size()) {
            const QString folder = arguments[++i];
            if (!recorder.open(folder)) {
                std::fprintf(stderr, "classic_emulator_runner: cannot record into %s\n", qPrintable(folder));
                return 1;
            }
        } else {
            return usage();
        }
    }

    ClassicBaseUnitEmulator emulator;
    if (emulator.port() == 0) {
        std::fputs("classic_emulator_runner: cannot listen on 127.0.0.1\n", stderr);
        return 1;
    }
    if (closed)
        emulator.stopListening();

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return 1;
    QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char number = 0;
        if (read(gSignalPipe[0], &number, 1) != 1)
            return;
        if (number == SIGUSR1) {
            if (!emulator.resumeListening())
                std::fputs("classic_emulator_runner: cannot open the port again\n", stderr);
        } else if (number == SIGUSR2) {
            emulator.sendCoreMessage(
                QStringLiteral("<Kavro><Action command='setPrefix' prefix='%1'/></Kavro>").arg(laterPrefix));
            QTimer::singleShot(1000, &emulator, [&emulator] { emulator.dropCoreConnection(); });
            QTimer::singleShot(2000, &emulator, [&emulator] { emulator.closeAdminConnection(); });
        } else {
            application.quit();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
    if (!laterPrefix.isEmpty())
        sigaction(SIGUSR2, &action, nullptr);
    int frames = 0;
    QObject::connect(&emulator, &ClassicBaseUnitEmulator::dataBlockReceived, [&](int type) {
        if (type != 1)
            return;
        ++frames;
        if (recorder.isOpen())
            recorder.frame(emulator.dataBlocks().constLast());
    });
    QObject::connect(&emulator, &ClassicBaseUnitEmulator::coreMessageReceived, [&](const QString &text) {
        if (recorder.isOpen())
            recorder.core(text);
    });

    std::printf("%u\n", unsigned(emulator.port()));
    std::fflush(stdout);
    application.exec();
    std::printf("frames %d\n", frames);
    return 0;
}
