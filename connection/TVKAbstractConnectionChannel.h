#pragma once

#include "Channel.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TVKAbstractConnection;

// The unified protocol's byte channel over any stream connection, which it owns. Connection signals
// become listener events; the end of the connection (error or close) reaches the listener queued, so
// never inside one of its own calls. It can record the bytes of each direction for the signature over
// the exchanged data; the records only grow. The adapter, its connection and the engine share one thread.
class TVKAbstractConnectionChannel : public QObject, public unifiedprotocol::Channel
{
    Q_OBJECT
public:
    TVKAbstractConnectionChannel(TVKAbstractConnection *connection, bool isClient);
    ~TVKAbstractConnectionChannel() override;

    // As client, starts connecting; otherwise reports the connection's current state.
    void open() override;
    // Returns before the connection is closed: the close runs on the next event-loop pass.
    void disconnect() override;
    bool isClient() override { return mvIsClient; }
    int writeData(const char *data, int length) override;
    int bytesAvailable() override;
    int readData(char *buffer, int length) override;

    void startRecordingReceivedData() { mvRecordingReceived = true; }
    void stopRecordingReceivedData() { mvRecordingReceived = false; }
    void startRecordingSentData() { mvRecordingSent = true; }
    void stopRecordingSentData() { mvRecordingSent = false; }
    QByteArray getRecordedReceivedData() const { return mvReceivedRecord; }
    QByteArray getRecordedSentData() const { return mvSentRecord; }

protected slots:
    virtual void onReadyRead();
    virtual void onConnected();
    virtual void onError(QString error);
    virtual void onDisconnected();
    virtual void onDisconnect();

protected:
    void mfRecordReceived(const char *data, int length);
    void mfRecordSent(const char *data, int length);

    TVKAbstractConnection *mvConnection;

private:
    bool mvIsClient;
    bool mvRecordingReceived = false;
    QByteArray mvReceivedRecord;
    bool mvRecordingSent = false;
    QByteArray mvSentRecord;
};
