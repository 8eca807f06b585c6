#pragma once

// A Button connection client on the emulated Button behind the fake HID layer, and a Base Unit
// on loopback that records what a tunnel delivers and echoes it back.

#include "EmulatedButtonDevice.h"
#include "TVKUSBConnectionClient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <memory>

class EchoBaseUnit : public QObject
{
public:
    EchoBaseUnit()
    {
        server.listen(QHostAddress::LocalHost);
        for (int attempt = 0; attempt < 5 && udp.localPort() == 0; ++attempt)
            udp.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                QByteArray bytes = socket->readAll();
                if (received.size() < headerBytes) {
                    const int take = qMin(headerBytes - received.size(), bytes.size());
                    received += bytes.left(take);
                    bytes.remove(0, take);
                }
                socket->write(bytes);
            });
        });
        connect(&udp, &QUdpSocket::readyRead, this, [this] {
            while (udp.hasPendingDatagrams()) {
                QByteArray datagram(int(udp.pendingDatagramSize()), '\0');
                QHostAddress from;
                quint16 port = 0;
                udp.readDatagram(datagram.data(), datagram.size(), &from, &port);
                datagrams << datagram;
                udp.writeDatagram(datagram, from, port);
            }
        });
    }
    QTcpServer server;
    QUdpSocket udp;
    int headerBytes = 16; // what is kept instead of echoed
    QByteArray received;
    QList<QByteArray> datagrams;
};

struct ButtonFixture : EmulatedButtonDevice
{
    // With a secure face the emulated Button speaks the secure control channel.
    explicit ButtonFixture(buttonemu::ButtonSecureFace *secureFace = nullptr)
    {
        buttonemu::EmulatedButton::Options options;
        options.secureFace = secureFace;
        options.clockShift = 1234.567;
        options.portMap[9876] = base.server.serverPort();
        options.portMap[9877] = base.udp.localPort();
        plugIn(options);
    }

    std::unique_ptr<TVKUSBConnectionClient> makeClient()
    {
        auto client =
            std::make_unique<TVKUSBConnectionClient>(nullptr, QString(), QString(), 0, 0, QString());
        QSignalSpy initialized(client.get(), &TVKUSBConnectionClient::sgInitialized);
        if (!initialized.wait(5000))
            return nullptr;
        return client;
    }
    bool sawRequest(uint8_t type)
    {
        for (const auto &r : button->requests())
            if (r.type == type)
                return true;
        return false;
    }

    EchoBaseUnit base;
};
