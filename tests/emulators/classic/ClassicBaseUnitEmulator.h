#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The classic Base Unit's end of the core connection and of the sharing server's admin and data
// connections, on one loopback port. Each accepted socket is dispatched on its first message, the
// descriptor (16-bit big-endian length and UTF-8). Its cryptography is OpenSSL's, independent of the
// server's. Lives in the thread that creates it.
//
// Core ("coreconnection" or "<prefix>/coreconnection", messages of 16-bit length and UTF-8): records
// what arrives; sends "<Kavro><Alive/></Kavro>" every 2 s unless told not to. Scripted, a new client gets
// setPrefix 'P' (with an attribute of its own), and only after an executed reply that copies that
// Action its status; a prefixed (returning) client gets its status at once. addToDisplay is answered
// executed 'true' and onDisplay 'true', or refused; removeFromDisplay gets onDisplay 'false'.
// The client's status notifications are counted; a flood of requests can leave them out of the
// record (setRecordingStatusReplies). Incoming bytes are taken in time linear in their amount, so the
// emulator keeps up with a flood of small messages both ways.
//
// Admin ("…<AdminConnection/>", 32-bit blocks): an empty block every 1000 ms and Alive every 2 s; the
// script exchanges public keys, authenticates, asks for the data connection "R1" and announces
// DataConnectionActive once the data connection has brought its first two blocks; it acknowledges each video
// block when acknowledging is on, announcing a frame rate (25 unless set). Data ("…<DataConnection
// sessionID="R1"/>"): an empty typed block every 1000 ms; every payload is decrypted and recorded.
class ClassicBaseUnitEmulator : public QObject
{
    Q_OBJECT
public:
    enum AdminMode
    {
        Scripted,   // the script above
        Silent,     // accepts and sends nothing at all
        EmptyOnly,  // only empty blocks, never XML
        CloseAtOnce // closes the socket after the descriptor
    };

    enum CoreMode
    {
        CoreScripted, // the script above
        CoreManual    // records and keeps alive; sends only what the test asks for
    };

    // What the status notification announces (onDisplay follows the display requests).
    struct CoreStatus
    {
        QString baseUnitVersionNumber = QStringLiteral("3.1.0");
        QString versionOfClientSoftwareOnBaseUnit = QStringLiteral("02.07.02.0002");
        QString versionOfButtonFirmwareOnBaseUnit = QStringLiteral("1.4.0");
        bool supportsH264 = true;
        bool supportsGracefulReconnection = true;
        bool lowMemoryMode = false;
        QString meetingRoomName = QStringLiteral("Room 1");
    };

    struct DataBlock
    {
        int type = -1;
        QByteArray plain;
        qint64 atMs = 0;
    };

    ClassicBaseUnitEmulator();
    ~ClassicBaseUnitEmulator() override;

    quint16 port() const;
    void setAdminMode(AdminMode mode) { mvMode = mode; }
    void setAcknowledging(bool on) { mvAcknowledging = on; }
    // The frame rate each acknowledgement announces (25 unless set).
    void setAcknowledgedFrameRate(double rate) { mvAcknowledgedFrameRate = rate; }
    void setVersion(const QString &version) { mvVersion = version; }
    void setRequestsAudio(bool on) { mvRequestsAudio = on; }

    void setCoreMode(CoreMode mode) { mvCoreMode = mode; }
    void setCoreStatus(const CoreStatus &status) { mvCoreStatus = status; }
    // Refuses addToDisplay with the error attribute; a null text leaves the attribute out.
    void refuseAddToDisplay(const QString &error)
    {
        mvRefusing = true;
        mvRefusalError = error;
    }
    void acceptAddToDisplay() { mvRefusing = false; }
    // Without alive messages the core side sends only answers and what the test sends.
    void setCoreAlives(bool on) { mvSendingCoreAlives = on; }
    // Closes the port and opens the same port again, so that connection attempts fail meanwhile.
    void stopListening();
    bool resumeListening();
    void sendCoreMessage(const QString &xml);
    void sendSetPrefix();
    void sendCoreStatus();
    void sendGetStatus();
    // Sends the message `count` times at `perSecond` in even steps, several per write, starting now;
    // coreStreamFinished() follows the last one. A stream still running is replaced.
    void streamCoreMessages(const QString &xml, int perSecond, int count);
    int coreStreamSent() const { return mvStreamSent; }
    // When the last message of the stream was written, in now()'s time; -1 before.
    qint64 coreStreamEndMs() const { return mvStreamEndMs; }
    void sendProjectorStatus(const QString &status);
    void dropCoreConnection();

    QStringList coreDescriptors() const { return mvCoreDescriptors; }
    // Every message but alive ones, in order.
    QStringList coreMessages() const { return mvCoreMessages; }
    int coreAliveMessages() const { return mvCoreAlives; }
    // The client's status notifications (Notify getStatus) received on the core connection.
    int statusReplies() const { return mvStatusReplies; }
    // Off: status notifications are counted only, not kept in coreMessages() nor announced.
    void setRecordingStatusReplies(bool on) { mvRecordingStatusReplies = on; }
    bool hasCoreConnection() const { return !mvCore.isNull(); }
    bool prefixReplyChecked() const { return mvPrefixReplyChecked; }
    bool onDisplay() const { return mvOnDisplay; }
    QString setPrefixMessage() const;

    // Sends any XML text on the current admin connection.
    void sendAdminMessage(const QString &xml);
    // Base64 OAEP-SHA-1 ciphertext of the text under the server's public key.
    QString encryptForServer(const QString &text) const;
    void closeDataConnection();
    void closeAdminConnection();

    QStringList descriptors() const { return mvDescriptors; }
    QList<qint64> adminConnectTimes() const { return mvAdminConnectTimes; }
    QStringList adminMessages() const { return mvAdminMessages; }
    QString sessionID() const { return mvSessionID; }
    QString serverPublicKey() const { return mvServerPublicKey; }
    bool dataConnectionEncrypted() const { return mvEncrypted; }
    QList<DataBlock> dataBlocks() const { return mvDataBlocks; }
    bool hasDataConnection() const { return !mvData.isNull(); }
    bool hasAdminConnection() const { return !mvAdmin.isNull(); }
    qint64 now() const { return mvClock.elapsed(); }

signals:
    void adminMessageReceived(QString text);
    void coreMessageReceived(QString text);
    void dataBlockReceived(int type);
    void coreStreamFinished();

private:
    struct Peer;

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, const QString &descriptor);
    // Handles the complete blocks of an admin or data connection; answers the bytes they took.
    int readBlocks(Peer &peer);
    void handleAdminBlock(const QByteArray &payload);
    // Handles the complete messages from the offset on; answers the offset of the first byte left.
    int readCoreMessages(const QByteArray &buffer, int at);
    void handleCoreMessage(const QString &text);
    bool isPrefixReply(const QString &text) const;
    void handleDataBlock(int type, const QByteArray &payload);
    void sendAdminBlock(const QByteArray &payload);
    void onTick();
    void onStreamTick();

    std::unique_ptr<QTcpServer> mvServer;
    QTimer *mvTick;
    int mvTicks = 0;
    QElapsedTimer mvClock;
    AdminMode mvMode = Scripted;
    bool mvAcknowledging = true;
    double mvAcknowledgedFrameRate = 25.0;
    bool mvRequestsAudio = false;
    QString mvVersion = QStringLiteral("1.1.0");
    CoreMode mvCoreMode = CoreScripted;
    CoreStatus mvCoreStatus;
    bool mvRefusing = false;
    QString mvRefusalError;
    bool mvSendingCoreAlives = true;
    quint16 mvPort = 0;
    bool mvOnDisplay = false;
    bool mvPrefixReplyChecked = false;
    QPointer<QTcpSocket> mvCore;
    QStringList mvCoreDescriptors;
    QStringList mvCoreMessages;
    int mvCoreAlives = 0;
    int mvStatusReplies = 0;
    bool mvRecordingStatusReplies = true;
    QTimer *mvStreamTimer;
    QByteArray mvStreamFrame;
    int mvStreamPerSecond = 0;
    int mvStreamCount = 0;
    int mvStreamSent = 0;
    qint64 mvStreamStartMs = 0;
    qint64 mvStreamEndMs = -1;
    QPointer<QTcpSocket> mvAdmin;
    QPointer<QTcpSocket> mvData;
    QStringList mvDescriptors;
    QList<qint64> mvAdminConnectTimes;
    QStringList mvAdminMessages;
    QString mvSessionID;
    QString mvServerPublicKey;
    QByteArray mvSymmetricKey;
    bool mvEncrypted = false;
    QList<DataBlock> mvDataBlocks;
    int mvDataBlocksAtConnect = 0;
    bool mvActiveSent = false;
    struct Keys;
    std::unique_ptr<Keys> mvKeys;
};
