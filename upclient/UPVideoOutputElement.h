#pragma once

#include "UPElement.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

class TVKConnectionClient;
class UPTCPVideoCommunication;

// The last working element: sends every coded frame to the Base Unit over the data plane. Its own
// thread owns the media connection (UPTCPVideoCommunication) and runs its event loop. Frames come
// from the hand-over thread; keys, descriptor and enabling from the grabber's thread.
class UPVideoOutputElement : public QThread, public UPElement
{
public:
    UPVideoOutputElement(TVKConnectionClient *connectionClient, const QString &host,
                         const QString &descriptor);
    ~UPVideoOutputElement() override;

    void mpSetEnabled(bool enabled) override;
    void mpProcessData(TVKScreenGrabberDataBase *data) override;
    // Keys (Base64 texts) to stream with: the first ones start the media connection, other ones
    // reconnect with them at once, the same ones again change nothing.
    void mpSetKeys(const QString &encryptionKey, const QString &authenticationKey);
    // The media connection's descriptor; another one reconnects once keys are known.
    void mpSetDescriptor(const QString &descriptor);

    // Valid while the element exists; lives on the element's thread.
    UPTCPVideoCommunication *mpGetCommunication() const { return mvCommunication; }

protected:
    void run() override;

private:
    void mfConfigure();

    QSemaphore mvReady;
    UPTCPVideoCommunication *mvCommunication = nullptr;
    TVKConnectionClient *mvConnectionClient;
    const QString mvHost;
    QElapsedTimer mvFpsTimer;
    unsigned mvFramesSinceReport = 0;
    QMutex mvStatisticsMutex; // mvFpsTimer and mvFramesSinceReport
    QMutex mvConfigurationMutex;
    QString mvDescriptor;
    QString mvEncryptionKey;
    QString mvAuthenticationKey;
};
