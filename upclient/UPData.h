#pragma once

#include "AheadPicture.h"
#include "TVKScreenGrabberDataBase.h"

#include <QElapsedTimer>

#include <memory>

class TVKScreenGrabberImage;
class TVKTimestampProvider;

namespace unifiedprotocoldataplane {
struct VideoMessageHeader;
}

// An item of the unified client's video pipeline: a byte buffer of 1 MiB that the encoder fills and
// the video output sends. Pooled; one stage at a time writes its fields while it holds the item.
class UPData : public TVKScreenGrabberDataBase
{
public:
    static constexpr int kCapacity = 0x100000;
    static constexpr int kScreenFrame = 1;

    UPData(int id, TVKTimestampProvider *provider, int dataType);
    ~UPData() override;

    TVKTimestampProvider *mpGetTimestampProvider() const { return mvTimestampProvider; }
    uchar *mpGetBuffer() const { return mvBuffer.get(); }
    int mpGetDataType() const { return mvDataType; }

    quint32 mvTimestamp = 0;
    QElapsedTimer mvLastUsedTimer;
    // Valid bytes in the buffer; 0 when the frame holds nothing to send.
    int mvSize = 0;
    int mvCapacity = kCapacity; // room the encoder may fill; at most kCapacity

private:
    TVKTimestampProvider *mvTimestampProvider;
    std::unique_ptr<uchar[]> mvBuffer;
    int mvDataType;
};

// A screen frame: the captured picture (and a scratch picture for scaling and padding), the stream
// geometry it is to be sent in, and the video message header the encoder fills. The pictures are
// held under "UPScreenGrabberData" while attached.
class UPScreenGrabberData : public UPData
{
public:
    UPScreenGrabberData(int id, TVKTimestampProvider *provider);
    ~UPScreenGrabberData() override;

    // Lets go of the attached picture and holds the new one (null detaches).
    void mpSetImage(TVKScreenGrabberImage *image);
    void mpSetTempImage(TVKScreenGrabberImage *image);
    TVKScreenGrabberImage *mpGetImage() const { return mvImage; }
    TVKScreenGrabberImage *mpGetTempImage() const { return mvTempImage; }
    void mpSwapImages() { std::swap(mvImage, mvTempImage); }
    unifiedprotocoldataplane::VideoMessageHeader *mpGetHeader() const { return mvHeader.get(); }

    int mvTargetWidth = -1;
    int mvTargetHeight = -1;
    int mvHorPadding = 0;
    int mvVerPadding = 0;
    int mvFrameNumber = 0;
    QElapsedTimer mvCaptureTimer;
    bool mvAvSyncTestEnabled = false;
    int mvTargetBitrate = 6000;
    quint8 mvKeyFrame = 0;
    // What the thread that handed the frame over did ahead (UPElement::mpPrepareAhead): scaled, padded,
    // and the picture converted for the encoder. Each is spent by its element's turn on the frame.
    bool mvScaledAhead = false;
    bool mvPaddedAhead = false;
    AheadPicture mvAheadPicture;

private:
    TVKScreenGrabberImage *mvImage = nullptr;
    TVKScreenGrabberImage *mvTempImage = nullptr;
    std::unique_ptr<unifiedprotocoldataplane::VideoMessageHeader> mvHeader;
};
