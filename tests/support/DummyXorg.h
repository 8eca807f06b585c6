#pragma once

// An Xorg server on the dummy driver with several outputs (Xvfb has a single output and ignores
// added monitors), plus xrandr to lay them out. The server goes with the object.

#include "TempDir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

class DummyXorg
{
public:
    ~DummyXorg()
    {
        mvServer.terminate();
        mvServer.waitForFinished(10000);
    }

    // Starts the server with a virtual screen of the size and points DISPLAY at it. Answers an empty
    // text or what went wrong.
    QString start(int virtualWidth, int virtualHeight)
    {
        const QByteArray config = QStringLiteral(R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual %1 %2
    EndSubSection
EndSection
)")
                                      .arg(virtualWidth)
                                      .arg(virtualHeight)
                                      .toLatin1();
        const QString configPath = mvDir.write("xorg.conf", config);
        mvServer.start("Xorg", {"-displayfd", "1", "-config", configPath, "-logfile", mvDir.file("xorg.log"),
                                "-noreset", "-nolisten", "tcp"});
        if (!mvServer.waitForStarted(10000))
            return QStringLiteral("Xorg did not start");
        const QDeadlineTimer deadline(20000);
        while (!mvServer.canReadLine() && mvServer.state() == QProcess::Running && !deadline.hasExpired())
            mvServer.waitForReadyRead(100);
        const QByteArray number = mvServer.readLine().trimmed();
        if (number.isEmpty())
            return QStringLiteral("Xorg gave no display number");
        qputenv("DISPLAY", ":" + number);
        return QString();
    }

    // Runs xrandr; answers its output, or a text holding "failed" and its error output.
    static QString xrandr(const QStringList &arguments)
    {
        QProcess xrandr;
        xrandr.start(QStringLiteral("xrandr"), arguments);
        if (!xrandr.waitForFinished(20000) || xrandr.exitCode() != 0)
            return QStringLiteral("xrandr %1 failed: %2")
                .arg(arguments.join(' '), QString::fromLocal8Bit(xrandr.readAllStandardError()));
        return QString::fromLocal8Bit(xrandr.readAllStandardOutput());
    }

private:
    TempDir mvDir;
    QProcess mvServer;
};
