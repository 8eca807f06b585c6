#include "Tester.h"

#include "ClientCore.h"
#include "ICLoggerModel.h"
#include "TVKDesktop.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>

namespace {

constexpr int kDesktopToggleMs = 2500;

void logStep(const QString &aStep)
{
    gfLog(gLogDebug, QStringLiteral("###########TESTER########### -> ") + aStep);
}

} // namespace

Tester::Tester(ClientCore *apController, int aMode)
    : mvController(apController), mvStepTimer(new QTimer(this)), mvMode(aMode),
      mvPause([] { return (std::rand() % 7) * 1000; })
{
    connect(mvController, &ClientCore::sgStateChanged, this, &Tester::mpOnConnectionWithBaseUnitChanged);
    mvStepTimer->setSingleShot(true);
    connect(mvStepTimer, &QTimer::timeout, this, &Tester::mpOnTimeout);
    if (mvMode == 2) {
        mvDesktopTimer = new QTimer(this);
        mvDesktopTimer->setInterval(kDesktopToggleMs);
        connect(mvDesktopTimer, &QTimer::timeout, this, &Tester::mpOnDesktopTimeout);
        mvDesktopTimer->start();
    }
}

void Tester::mpSetPerformanceTestFile(const QString &aFileName)
{
    mvTestFileName = aFileName;
}

void Tester::mpSetPauseSource(std::function<int()> aPause)
{
    mvPause = std::move(aPause);
}

void Tester::mfConnect()
{
    logStep(QStringLiteral("CONNECT"));
    mvPhase = 1;
    mvController->mpConnectWithBaseUnit();
}

void Tester::mfShare()
{
    logStep(QStringLiteral("SHARE"));
    mvPhase = 3;
    mvController->mpAddToDisplay(false);
}

void Tester::mfDisconnect()
{
    logStep(QStringLiteral("DISCONNECT"));
    mvPhase = 0;
    mvController->mpDisconnectFromBaseUnit(false);
}

void Tester::mfArmStepTimer()
{
    mvStepTimer->setInterval(mvPause());
    mvStepTimer->start();
}

void Tester::mpOnTimeout()
{
    switch (mvPhase) {
    case 0:
        mfConnect();
        break;
    case 2:
        mfShare();
        mfArmStepTimer();
        break;
    case 3:
        mfDisconnect();
        mfArmStepTimer();
        break;
    default:
        break;
    }
}

void Tester::mpOnConnectionWithBaseUnitChanged()
{
    switch (mvMode) {
    case 0:
        if (mvPhase == 1 && mvController->mpIsConnectedWithBaseUnit()) {
            ++mvConnectCount;
            mvPhase = 2;
            logStep(QStringLiteral("CONNECTED (%1)").arg(mvConnectCount));
            mpOnTimeout();
        }
        break;
    case 1:
        if (mvController->mpIsConnectedWithBaseUnit())
            mfRunPerformanceTest();
        break;
    case 2:
        mvController->mpAddToDisplay(false);
        break;
    default:
        break;
    }
}

void Tester::mfRunPerformanceTest()
{
    QString fileName = mvTestFileName;
    if (fileName.isEmpty())
        fileName = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Select a file"));
    if (QFileInfo::exists(fileName))
        mvController->mpDoPerformanceTest(fileName);
    else
        QMessageBox::warning(nullptr, QStringLiteral("Performance Test"),
                             QStringLiteral("The selected file does not exist."), QMessageBox::Ok);
}

void Tester::mpOnDesktopTimeout()
{
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    TVKDesktop::mpSetExtendedDesktopMode(config.mode == TVKMainDesktop ? TVKExtendedDesktop : TVKMainDesktop,
                                         0);
}
