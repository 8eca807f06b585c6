#pragma once

#include "BaseUnitConnectionThread.h"
#include "BatteryMonitor.h"
#include "ButtonDetector.h"
#include "ClientCore.h"
#include "UserMessage.h"
#include "UserMessageManager.h"
#include "WindowsSessionInfo.h"
#include "platform/PowerStatus.h"
#include "platform/VolumeLookup.h"
#include "platform/fake/FakeSessionEventSource.h"
#include "platform/fake/FakeSessionProbe.h"

#include <QPointer>
#include <QStringList>

#include <memory>

// A connection thread without a connection or a thread: records every call the controller makes in a
// log shared with the test (it outlives the object); on shut-down "finished" arrives queued, as from the
// real thread, and the object then deletes itself.
class FakeConnectionThread : public BaseUnitConnectionThread
{
public:
    explicit FakeConnectionThread(std::shared_ptr<QStringList> aLog)
        : BaseUnitConnectionThread(NoConnection{}), mvLog(std::move(aLog))
    {
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    }

    void mpAddToDisplay(bool aMeOnly) override { mfRecord("mpAddToDisplay", aMeOnly); }
    void mpRemoveFromDisplay() override { mfRecord("mpRemoveFromDisplay"); }
    void mpBackupComposition() override { mfRecord("mpBackupComposition"); }
    void mpSendCloseMessageToDongle() override { mfRecord("mpSendCloseMessageToDongle"); }
    void mpSetMaximumFrameRate(unsigned int a) override { mfRecord("mpSetMaximumFrameRate", a); }
    void mpSetMaximumCPULoad(unsigned int a) override { mfRecord("mpSetMaximumCPULoad", a); }
    void mpSetMaximumResolution(QSize a) override
    {
        mfRecord("mpSetMaximumResolution", QStringLiteral("%1x%2").arg(a.width()).arg(a.height()));
    }
    void mpSetVideoJPEGQuality(unsigned int a) override { mfRecord("mpSetVideoJPEGQuality", a); }
    void mpSetCodecType(TVKCodecType a) override { mfRecord("mpSetCodecType", int(a)); }
    void mpSetCapturingEngineType(TVKCapturingEngineType a) override { mfRecord("mpSetCapturingEngineType", int(a)); }
    void mpSetSystemIsLocked(bool a) override { mfRecord("mpSetSystemIsLocked", a); }
    void mpSetCurrentDesktopIsOriginalDesktop(bool a) override { mfRecord("mpSetCurrentDesktopIsOriginalDesktop", a); }
    void mpSetFrameRateControlEnabled(bool a) override { mfRecord("mpSetFrameRateControlEnabled", a); }
    void mpSetAVSyncTestEnabled(bool a) override { mfRecord("mpSetAVSyncTestEnabled", a); }
    void mpSetSenderSideScalingEnabled(bool a) override { mfRecord("mpSetSenderSideScalingEnabled", a); }
    void mpSetEncoderSettings(TVKEncoderSettings a) override
    {
        mfRecord("mpSetEncoderSettings", QStringLiteral("%1,%2").arg(a.mvStatisticsEnabled).arg(a.mvOpenCLEnabled));
    }
    void mpBitrateChangeRequest(float a) override { mfRecord("mpBitrateChangeRequest", a); }
    void mpSetUserName(QString a) override { mfRecord("mpSetUserName", a); }
    void mpDoPerformanceTest(QString a) override { mfRecord("mpDoPerformanceTest", a); }
    void mpShowMessageOnDisplay(QString aTitle, QString aMessage) override
    {
        mfRecord("mpShowMessageOnDisplay", aTitle + QLatin1Char('|') + aMessage);
    }
    void mpShutdown(bool aWait) override
    {
        mfRecord("mpShutdown", aWait);
        if (mvShutDown)
            return;
        mvShutDown = true;
        QMetaObject::invokeMethod(this, "finished", Qt::QueuedConnection);
    }

private:
    template <typename T>
    void mfRecord(const char *aName, const T &aValue)
    {
        mvLog->append(QStringLiteral("%1(%2)").arg(QLatin1String(aName)).arg(aValue));
    }
    void mfRecord(const char *aName, bool aValue)
    {
        mfRecord(aName, aValue ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void mfRecord(const char *aName) { mvLog->append(QLatin1String(aName)); }

    std::shared_ptr<QStringList> mvLog;
    bool mvShutDown = false;
};

// No Button volume anywhere.
class NoButtonLookup : public platform::VolumeLookup
{
public:
    QString findVolume(const QString &, const QString &) const override { return QString(); }
    bool isUsbDevicePresent(const QString &, const QString &) const override { return false; }
};

// Mains power, no battery.
class MainsPower : public platform::PowerStatus
{
public:
    bool read(platform::PowerReading *reading) const override
    {
        *reading = platform::PowerReading();
        return true;
    }
};

// A controller over fakes: every connection thread it makes is a FakeConnectionThread logging into
// calls; the quit request only counts.
struct ControllerRig
{
    explicit ControllerRig(TVKLocalCommunication *aChannel = nullptr, std::function<qint64()> aClock = {})
    {
        ClientCoreEnvironment environment;
        environment.monotonicClock = std::move(aClock);
        environment.makeConnectionThread = [this](const ConnectionThreadParameters &aParameters) {
            created.append(aParameters);
            thread = new FakeConnectionThread(calls);
            return thread.data();
        };
        environment.makeSessionWatcher = [this] {
            auto source = std::make_unique<platform::FakeSessionEventSource>();
            sessionSource = source.get();
            return new WindowsSessionInfo(std::move(source));
        };
        environment.makeBatteryMonitor = [] { return new BatteryMonitor(std::make_unique<MainsPower>()); };
        environment.makeButtonDetector = [] {
            return new ButtonDetector(true, std::make_shared<NoButtonLookup>(),
                                      std::make_unique<platform::FakeSessionProbe>());
        };
        environment.quitApplication = [this] { ++quits; };
        core = std::make_unique<ClientCore>(false, true, true, nullptr, aChannel, false, 10, environment);
    }

    // The popup shown under an identifier, or null.
    UserMessage *message(const QString &aID) const
    {
        for (UserMessage *message : core->mpGetUserMessageManager()->mpGetMessages())
            if (message->mpGetId() == aID)
                return message;
        return nullptr;
    }
    QString messageText(const QString &aID) const
    {
        UserMessage *shown = message(aID);
        return shown ? shown->mpGetText() : QString();
    }

    // Brings a new connection through the Button link to the Base Unit.
    void connectFully()
    {
        core->mpConnectWithBaseUnit();
        emit thread->sgDongleConnectionEstablished();
        emit thread->sgConnected();
    }

    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
    QList<ConnectionThreadParameters> created;
    QPointer<FakeConnectionThread> thread;
    platform::FakeSessionEventSource *sessionSource = nullptr;
    int quits = 0;
    std::unique_ptr<ClientCore> core;
};
