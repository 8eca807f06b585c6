#pragma once

#include <QWidget>

#include <memory>

namespace platform {
class SessionEventSource;
} // namespace platform

// Turns the session's notifications into signals for the controller: log-on and log-off, lock and
// unlock, console connect and disconnect, display and composition changes. A hidden widget of the
// GUI thread, never shown; the notifications come from a platform::SessionEventSource it owns.
class WindowsSessionInfo : public QWidget
{
    Q_OBJECT
public:
    // Listens to the system's session and displays.
    explicit WindowsSessionInfo(QWidget *apParent = nullptr);
    // Listens to the given source (tests).
    explicit WindowsSessionInfo(std::unique_ptr<platform::SessionEventSource> apSource,
                                QWidget *apParent = nullptr);
    ~WindowsSessionInfo() override;

public slots:
    // One session-change code (1 console connect, 2 console disconnect, 5 log-on, 6 log-off, 7 lock,
    // 8 unlock); other codes are ignored.
    void mpOnSessionChange(int aCode);
    void mpOnDisplayChange();
    void mpOnCompositionChange(bool aEnabled);

signals:
    void sgLoggedIn();
    void sgLoggedOut();
    void sgLocked();
    void sgUnlocked();
    void sgConsoleConnected();
    void sgConsoleDisconnected();
    void sgCompositionChanged(bool aEnabled);
    void sgDesktopConfigChanged();

private:
    std::unique_ptr<platform::SessionEventSource> mvSource;
};
