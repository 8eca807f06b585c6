#pragma once

#include "DataPlanePeer.h"
#include "SocketChannel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <array>
#include <memory>
#include <string>
#include <vector>

// The test Base Unit's media end (port 6545): listens on 127.0.0.1, reads each connection's
// descriptor, sends the nonce message (random counters, or scripted ones), alive messages every
// 1000 ms, decrypts and checks every video message, acknowledges it or holds the acknowledgement
// back, and can append the coded frames to a file. One connection is served at a time; a new one
// replaces the last. Lives on the thread that made it.
class MediaEnd : public QObject
{
    Q_OBJECT
public:
    using Nonce = std::array<uint64_t, 4>;
    struct Video
    {
        uint16_t kind, frameType, width, height;
        uint32_t timestamp, frameNumber, payloadLength;
        std::string payload;
    };
    struct Connection
    {
        QString descriptor;
        Nonce nonce;
        std::vector<Video> videos;
    };

    // Raw keys: 32 bytes for Salsa20, 16 for VMAC.
    MediaEnd(const std::string &encryptionKey, const std::string &authenticationKey);
    ~MediaEnd() override;

    bool listen();
    quint16 port() const { return mServer.serverPort(); }
    void setKeys(const std::string &encryptionKey, const std::string &authenticationKey);
    // The next connections get these counters, in order; then random ones again.
    void scriptNonces(const QList<Nonce> &nonces) { mScripted = nonces; }
    void setAcknowledge(bool on) { mAcknowledge = on; }
    // Acknowledges at most this many video messages a second, evenly spaced, as a Base Unit that
    // acknowledges what it shows; 0 (the default) acknowledges each one as it arrives.
    void setAckRate(double perSecond);
    // Acknowledges the oldest video message not acknowledged yet; false when there is none.
    bool acknowledgeOne();
    // One more acknowledgement, whatever is outstanding.
    bool sendAck(uint32_t frameNumber);
    // Closes the current connection at once.
    void drop();
    // Appends every coded frame (the payload behind the video header) to the file.
    bool dumpTo(const QString &path);

    const QList<Connection> &connections() const { return mConnections; }
    int videoCount() const;
    // Video messages of the current connection not acknowledged yet.
    int unacknowledged() const { return mUnacknowledged; }
    // The most video messages any one connection had without acknowledgement at a time.
    int mostUnacknowledged() const { return mMostUnacknowledged; }
    // Every header that did not match its message (empty when all did), and the peer's failures.
    const QStringList &faults() const { return mFaults; }

signals:
    void videoReceived();
    void connected();

private:
    void onNewConnection();
    void onReadyRead();
    void start(QTcpSocket *socket);
    void onPacedAck();

    QTcpServer mServer;
    std::string mEncryptionKey;
    std::string mAuthenticationKey;
    QList<Nonce> mScripted;
    bool mAcknowledge = true;
    std::unique_ptr<SocketChannel> mChannel;
    std::unique_ptr<DataPlanePeer> mPeer;
    QTcpSocket *mPending = nullptr; // still sending its descriptor
    size_t mFramesSeen = 0;
    int mUnacknowledged = 0;
    int mMostUnacknowledged = 0;
    QList<Connection> mConnections;
    QStringList mFaults;
    QTimer mAlive;
    double mAckRate = 0;
    QTimer mAckPacer;
    QElapsedTimer mAckClock;
    qint64 mAcksPaced = 0;
    QFile mDump;
};
