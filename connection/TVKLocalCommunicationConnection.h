#pragma once

#include <QObject>
#include <QString>

class QLocalSocket;
class TVKLocalSocketConnectionIODevice;
class TVKMessageStream;

// One peer of a local communication: its socket (owned), a device over it and a listening message
// stream over the device.
class TVKLocalCommunicationConnection : public QObject
{
    Q_OBJECT
public:
    explicit TVKLocalCommunicationConnection(QLocalSocket *socket);
    ~TVKLocalCommunicationConnection() override;

    void mpSendMessage(const QString &text);

signals:
    void sgMessageReceived(QString aMessage);
    void sgDisconnected();

private:
    QLocalSocket *mvSocket;
    TVKLocalSocketConnectionIODevice *mvDevice;
    TVKMessageStream *mvStream;
};
