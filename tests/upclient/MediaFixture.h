#pragma once

// A media end of the test Base Unit behind a network connection client that maps the Base Unit's
// port 6545 to it, and frames that stand for coded pictures.

#include "DataPlaneMessages.h"
#include "MediaEnd.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKScreenGrabberImage.h"
#include "UPData.h"

#include <QByteArray>

#include <memory>

struct MediaMapping : TVKNetworkConnectionClient
{
    quint16 port = 0;
    int connections = 0;
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override
    {
        ++connections;
        if (!address.endsWith(QStringLiteral(":6545")))
            return nullptr;
        return TVKNetworkConnectionClient::mpAddConnection(descriptor,
                                                           QStringLiteral("127.0.0.1:%1").arg(port));
    }
};

inline std::string rawKey(char fill, int size)
{
    return std::string(size_t(size), fill);
}

inline QString base64Key(char fill, int size)
{
    return QString::fromLatin1(QByteArray(size, fill).toBase64());
}

// A frame as the encoder leaves it: key or not, with a few coded bytes.
inline UPScreenGrabberData *codedFrame(int number, bool key, int size = 64)
{
    auto *frame = new UPScreenGrabberData(number, nullptr);
    frame->mpLock(QString()); // the pool's hold
    frame->mvFrameNumber = number;
    frame->mvKeyFrame = key ? 1 : 0;
    frame->mvSize = size;
    for (int i = 0; i < size; ++i)
        frame->mpGetBuffer()[i] = uchar(number + i);
    auto *header = frame->mpGetHeader();
    header->kind = 1;
    header->frameType = key ? 1 : 3;
    header->width = 64;
    header->height = 48;
    header->frameNumber = uint32_t(number);
    header->payloadLength = uint32_t(size);
    return frame;
}
