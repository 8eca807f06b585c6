#pragma once

#include "Channel.h"

#include <QStringList>

// Records the channel events it receives, in order: "ready", "connected", "disconnected:<reason>".
// With a channel set, every readyReadEvent reads what is available into received.
struct RecordingListener : unifiedprotocol::ChannelEventListener
{
    QStringList events;
    QByteArray received;
    unifiedprotocol::Channel *channel = nullptr;

    void readyReadEvent() override
    {
        events << QStringLiteral("ready");
        if (!channel)
            return;
        QByteArray buffer(channel->bytesAvailable(), '\0');
        const int n = channel->readData(buffer.data(), buffer.size());
        received.append(buffer.constData(), n);
    }
    void connectedEvent() override { events << QStringLiteral("connected"); }
    void disconnectedEvent(const std::string &reason) override
    {
        events << QStringLiteral("disconnected:") + QString::fromStdString(reason);
    }
    QStringList ends() const { return events.filter(QStringLiteral("disconnected:")); }
};
