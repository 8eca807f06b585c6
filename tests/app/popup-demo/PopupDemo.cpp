// Shows user-message popups beside a tray icon, driven one command per line on standard input:
//   show <id> <displayTimeMs> <text...>    progress <id> <percent>    hideprogress <id>
//   link <id> <path>    close <id>    closeall    ping    quit
// Every command is answered on standard output with "ok <command>" once it has been carried out
// ("error <line>" for one it does not know). End of input quits as well.

#include "PopupAnchorSource.h"
#include "UserMessageManager.h"

#include <QApplication>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <unistd.h>

namespace {

bool runCommand(UserMessageManager &manager, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    const QString command = words.at(0);
    const QString id = words.value(1);
    const QString rest = words.mid(2).join(QLatin1Char(' '));
    if (command == QLatin1String("show") && words.size() >= 4) {
        manager.mpShowMessage(words.mid(3).join(QLatin1Char(' ')), id, words.at(2).toInt());
    } else if (command == QLatin1String("progress") && words.size() == 3) {
        manager.mpSetMessageProgress(id, rest.toFloat());
    } else if (command == QLatin1String("hideprogress") && words.size() == 2) {
        manager.mpHideMessageProgress(id);
    } else if (command == QLatin1String("link") && words.size() >= 3) {
        manager.mpSetMessageLink(id, rest);
    } else if (command == QLatin1String("close") && words.size() == 2) {
        manager.mpCloseMessage(id);
    } else if (command == QLatin1String("closeall")) {
        manager.mpCloseAllMessages();
    } else if (command == QLatin1String("ping")) {
        // Only answers, so a driver knows the demo is connected to the display.
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap iconPixmap(16, 16);
    iconPixmap.fill(Qt::darkCyan);
    auto *trayIcon = new QSystemTrayIcon(QIcon(iconPixmap));
    // Without a system tray the icon stays visible with no known place, and the popups anchor beside the
    // bottom-right corner of the screen.
    trayIcon->show();
    auto *anchorSource = new TrayIconAnchorSource(trayIcon);
    auto *manager = new UserMessageManager(nullptr, anchorSource);

    QTextStream out(stdout);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<int>(count));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line == QLatin1String("quit")) {
                input.setEnabled(false);
                QApplication::quit();
                return;
            }
            out << (runCommand(*manager, line) ? "ok " : "error ") << line << Qt::endl;
        }
    });

    const int status = app.exec();
    delete manager;
    delete anchorSource;
    delete trayIcon;
    // The popups release their windows and elements with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
