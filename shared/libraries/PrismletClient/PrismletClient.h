#pragma once

#include "CmdClient.h"
#include "DataClient.h"
#include "TVKDesktopConfig.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class PrismletClient;
class TVKTimestampProvider;

// What logging in needs: the command transport (not owned), the user name and the login code.
struct PrismletLoginParams
{
    IOChannel *channel = nullptr;
    const char *userName = "";
    const char *loginCode = "";
};

// The command connection as the session uses it: receiver commands call back into the session.
class CmdClientAdapter : public CmdClient
{
public:
    explicit CmdClientAdapter(PrismletClient *session) : mvSession(session) {}
    ~CmdClientAdapter() override;

    int OnStartPlayImage(uint8_t layout) override;
    int OnStopPlayImage(uint8_t code) override;
    int OnForwardMessage(uint32_t id, uint32_t size, const std::string &data, std::string &reply) override;
    void OnAliveTick() override;
    std::recursive_mutex &CommandLock() { return m_cmdLock; }
    // Ends the connection's threads (before the session goes).
    void Shutdown();
    void BaseOnDisconnected() { CmdClient::OnDisconnected(); }

protected:
    void OnDisconnected() override;

private:
    PrismletClient *const mvSession;
};

// The data connection as the session uses it: a lost connection is reconnected once.
class DataClientAdapter : public DataClient
{
public:
    explicit DataClientAdapter(PrismletClient *session) : mvSession(session) {}
    DataClientAdapter(PrismletClient *session, std::unique_ptr<CaptureEngine> engine)
        : DataClient(std::move(engine)), mvSession(session)
    {
    }
    ~DataClientAdapter() override;
    // Stops encoding and ends the connection's threads (before the session goes).
    void Shutdown();
    void BaseOnDisconnected() { DataClient::OnDisconnected(); }

protected:
    void OnDisconnected() override;

private:
    PrismletClient *const mvSession;
};

// The session with one Prismlet receiver: logs in on a command connection, opens the data
// connection, starts and stops mirroring when the receiver asks, chooses codec and frame buffer
// from the receiver's capabilities, forwards messages and reports the receiver's events.
//
// Public operations run on the caller's thread; receiver commands call back on the command
// connection's dispatcher thread, the alive tick on its alive thread, disconnects on the
// connections' runners. Signals are emitted from those threads: connect them queued.
class PrismletClient : public QObject, public VXErrorHandler
{
    Q_OBJECT

public:
    PrismletClient();
    // With a capture engine of the caller's instead of the capture engine (tests).
    explicit PrismletClient(std::unique_ptr<CaptureEngine> engine);
    ~PrismletClient() override;

    int mpLogin(const PrismletLoginParams &params);
    int mpExtendedLogin(IOChannel *dataChannel);
    void mpLogout();
    int mpStart(IOChannel *dataChannel, uint8_t layout);
    int mpStop();
    int mpPause();
    int mpGetStatus();
    int mpGetDevAnnounce(uint8_t announce[128]);
    int mpGetResolution(int *width, int *height);
    void mpSetPreBufTime(uint16_t ms) { mvPreBufTime = ms; }
    bool mpIsAudioAllowed() const { return mvLayout > 4; }
    void mpSetTimestampProvider(TVKTimestampProvider *provider);
    void mpSetCaptureEngine(int type);
    void mpForwardMessage(const QByteArray &message);

    // The connections, for tests.
    CmdClientAdapter &CommandConnection() { return *mvCmd; }
    DataClientAdapter &DataConnection() { return *mvData; }
    int Codec() const { return mvCodec; }
    std::recursive_mutex &SessionLock() { return mvSessionLock; }
    uint8_t AssignedLayout() const { return mvLayout; }

signals:
    void sgReceiverPlaybackStarted();
    void sgReceiverPlaybackStopped();
    void sgLayoutConfigChanged();
    void sgSoftwareVersionsChanged(QString aBaseUnitVersion, QString aClientVersion, QString aButtonVersion);
    void sgProjectorStatusChanged(QString aStatus);

private:
    friend class CmdClientAdapter;
    friend class DataClientAdapter;

    int mfSetupFrameBuffer(uint8_t layout, bool *applied);
    void mfStopPlayKeepingError(uint8_t code, bool force);
    int mfRecord(int code);
    int mfCopy(VXErrorHandler &from);
    void mfHandleForwardedCommand(const std::string &text);
    void mfAliveTick();
    void mfCommandDisconnected();
    void mfDataDisconnected();
    bool mfPending();
    QSize mfDesktopSize() const;

    std::recursive_mutex mvSessionLock;
    std::mutex mvDisconnectLock;
    std::mutex mvForwardLock;
    QList<QByteArray> mvForwardQueue;
    std::unique_ptr<CmdClientAdapter> mvCmd;
    std::unique_ptr<DataClientAdapter> mvData;
    DevAnnounce mvAnnounce;
    DeviceCapParam mvCap;
    IOChannel *mvCmdChannel = nullptr;
    IOChannel *mvDataChannel = nullptr;
    uint8_t mvKey[4] = {};
    std::atomic<uint16_t> mvPreBufTime{0};
    std::atomic<int> mvCodec{4};
    int mvScreen = 0;
    std::atomic<uint8_t> mvLayout{0};
    uint8_t mvFrameBufferBpp = 0;
    TVKDesktopConfig mvDesktop;
    TVKTimestampProvider *mvProvider = nullptr;
    int mvCaptureEngineType = 0;
    std::atomic<bool> mvClosing{false};
};
