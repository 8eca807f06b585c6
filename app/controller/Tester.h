#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ClientCore;
class QTimer;

// Drives the controller for soak and measurement runs started from the command line, marking each
// step in the log with "###########TESTER########### -> ". Mode 0 connects, shares and disconnects
// without end with pauses of 0 to 6 s; mode 1 sends a file through each connection (bandwidth test);
// mode 2 toggles between the primary and the extended desktop every 2500 ms and asks to share at
// every state change. GUI thread only.
class Tester : public QObject
{
    Q_OBJECT
public:
    // apController is not owned and must outlive the tester.
    Tester(ClientCore *apController, int aMode);

    void mpSetPerformanceTestFile(const QString &aFileName);
    // The pause before the next step of the connection test in milliseconds; rand() % 7 whole seconds
    // by default. For tests.
    void mpSetPauseSource(std::function<int()> aPause);

    // Asks the controller to connect; start-up calls it once after construction.
    void mfConnect();

public slots:
    void mpOnTimeout();
    void mpOnConnectionWithBaseUnitChanged();
    void mpOnDesktopTimeout();

private:
    void mfShare();
    void mfDisconnect();
    void mfArmStepTimer();
    void mfRunPerformanceTest();

    ClientCore *mvController;
    QTimer *mvStepTimer;
    QTimer *mvDesktopTimer = nullptr;
    int mvPhase = 0;
    int mvMode;
    int mvConnectCount = 0;
    QString mvTestFileName;
    std::function<int()> mvPause;
};
