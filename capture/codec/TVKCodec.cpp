#include "TVKCodec.h"

#include <QDataStream>
#include <QThread>

TVKCodec::TVKCodec(const QString &name) : mvName(name), mvMultiThreaded(QThread::idealThreadCount() > 1)
{
    qRegisterMetaType<TVKCodecType>("TVKCodecType");
    qRegisterMetaType<TVKEncoderSettings>("TVKEncoderSettings");
}

TVKCodec::~TVKCodec() = default;

void TVKCodec::mpBeginFrame(int width, int height)
{
    mpSetSize(width, height);
}

void TVKCodec::mpEndFrame()
{
}

void TVKCodec::mpEncode(int, TVKScreenGrabberImage *, const QRegion &)
{
}

void TVKCodec::mpEncode(int, TVKScreenGrabberImage *, const QRect &)
{
}

bool TVKCodec::mpUpdateQuality(int, TVKScreenGrabberImage *)
{
    return false;
}

void TVKCodec::mpDecode(QByteArray, TVKFrameUpdateImage *, QRegion *, QRegion)
{
}

void TVKCodec::mpSetSize(int width, int height)
{
    if (static_cast<quint16>(width) != mvWidth || static_cast<quint16>(height) != mvHeight) {
        mvWidth = static_cast<quint16>(width);
        mvHeight = static_cast<quint16>(height);
    }
}

void TVKCodec::mpSetMultiThreaded(bool requested)
{
    mvMultiThreaded = requested && QThread::idealThreadCount() > 1;
}

void TVKCodec::mpSetBitrate(float mbitPerSecond)
{
    mvBitrate = mbitPerSecond * 1000.0f;
    mvBitrateChanged = true;
}

void gfWriteFrameHeader(QByteArray *output, quint32 frameNumber, quint16 width, quint16 height)
{
    QDataStream stream(output, QIODevice::WriteOnly | QIODevice::Append);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << frameNumber << width << height;
}
