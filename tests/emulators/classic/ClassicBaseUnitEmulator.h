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

// The Base Unit's end of the classic sharing server's admin and data connections, on one loopback
// port. Each accepted socket is dispatched on its first message, the descriptor (16-bit big-endian
// length and UTF-8). Its cryptography is OpenSSL's, independent of the server's. Lives in the thread
// that creates it.
//
// Admin ("…<AdminConnection/>", 32-bit blocks): an empty block every 1000 ms and Alive every 2 s; the
// script exchanges public keys, authenticates, asks for the data connection "R1" and announces
// DataConnectionActive once the data connection has brought its first two blocks; it acknowledges each video
// block when acknowledging is on. Data ("…<DataConnection sessionID="R1"/>"): an empty typed block every 1000
// ms; every payload is decrypted and recorded.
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
    void setVersion(const QString &version) { mvVersion = version; }
    void setRequestsAudio(bool on) { mvRequestsAudio = on; }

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
    void dataBlockReceived(int type);

private:
    struct Peer;

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, const QString &descriptor);
    void handleAdminBlock(const QByteArray &payload);
    void handleDataBlock(int type, const QByteArray &payload);
    void sendAdminBlock(const QByteArray &payload);
    void onTick();

    std::unique_ptr<QTcpServer> mvServer;
    QTimer *mvTick;
    int mvTicks = 0;
    QElapsedTimer mvClock;
    AdminMode mvMode = Scripted;
    bool mvAcknowledging = true;
    bool mvRequestsAudio = false;
    QString mvVersion = QStringLiteral("1.1.0");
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
