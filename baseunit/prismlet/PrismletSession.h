#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class IOChannel;
class PrismletClient;
class TVKTimestampProvider;

// What PrismletProtocol asks of the mirroring client: one session with one receiver. Results are
// those of the mirroring client (0 or more success, negative error codes). Calls may block while
// another call of the session runs, except mpStart and mpStop, which fail at once instead, and the
// flag and queue operations, which never wait. Signals may come from any thread.
class PrismletSession : public QObject
{
    Q_OBJECT
public:
    ~PrismletSession() override = default;

    virtual int mpLogin(IOChannel *commandChannel, const QByteArray &userName, const QByteArray &loginCode) = 0;
    virtual int mpExtendedLogin(IOChannel *dataChannel) = 0;
    virtual int mpGetDevAnnounce(uint8_t announce[128]) = 0;
    virtual int mpStart(IOChannel *dataChannel, uint8_t layout) = 0;
    virtual int mpStop() = 0;
    virtual void mpLogout() = 0;
    virtual bool mpIsAudioAllowed() = 0;
    // Queues a text for the receiver.
    virtual void mpForwardMessage(const QByteArray &message) = 0;
    virtual void mpSetCaptureEngine(int engineType) = 0;
    virtual void mpSetPreBufTime(uint16_t milliseconds) = 0;
    virtual void mpSetTimestampProvider(TVKTimestampProvider *provider) = 0;

signals:
    void sgReceiverPlaybackStarted();
    void sgReceiverPlaybackStopped();
    void sgLayoutConfigChanged();
    void sgSoftwareVersionsChanged(QString aBaseUnitVersion, QString aClientVersion, QString aButtonVersion);
    void sgProjectorStatusChanged(QString aStatus);
};

// The session over the mirroring client library. Its signals are the client's, re-emitted in the
// thread that emitted them.
class PrismletClientSession : public PrismletSession
{
    Q_OBJECT
public:
    PrismletClientSession();
    ~PrismletClientSession() override;

    int mpLogin(IOChannel *commandChannel, const QByteArray &userName, const QByteArray &loginCode) override;
    int mpExtendedLogin(IOChannel *dataChannel) override;
    int mpGetDevAnnounce(uint8_t announce[128]) override;
    int mpStart(IOChannel *dataChannel, uint8_t layout) override;
    int mpStop() override;
    void mpLogout() override;
    bool mpIsAudioAllowed() override;
    void mpForwardMessage(const QByteArray &message) override;
    void mpSetCaptureEngine(int engineType) override;
    void mpSetPreBufTime(uint16_t milliseconds) override;
    void mpSetTimestampProvider(TVKTimestampProvider *provider) override;

private:
    std::unique_ptr<PrismletClient> mvClient;
};
