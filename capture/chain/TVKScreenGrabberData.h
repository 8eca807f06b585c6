#pragma once

#include "AheadPicture.h"
#include "TVKScreenGrabberDataBase.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRegion>

class TVKScreenGrabberImage;
class TVKTimestampProvider;

// The frame item of the classic capture chain. Pooled and reused by the screen grabber; one stage
// at a time writes its fields while it holds the item. Attached images are held under
// "TVKScreenGrabberData". It carries no pointer.
class TVKScreenGrabberData : public TVKScreenGrabberDataBase
{
public:
    TVKScreenGrabberData(int id, TVKTimestampProvider *provider);
    ~TVKScreenGrabberData() override;

    // Lets go of the attached image and holds the new one (null detaches).
    void mpSetCurrentImage(TVKScreenGrabberImage *image);
    void mpSetSpareImage(TVKScreenGrabberImage *image);
    TVKScreenGrabberImage *mpGetCurrentImage() const { return mvCurrentImage; }
    TVKScreenGrabberImage *mpGetSpareImage() const { return mvSpareImage; }
    // Exchanges current and spare image; both stay held.
    void mpSwapImages();

    TVKTimestampProvider *mpGetTimestampProvider() const { return mvTimestampProvider; }

    int mvTargetWidth = -1;
    int mvTargetHeight = -1;
    int mvPaddingX = 0;
    int mvPaddingY = 0;
    QRegion mvDirtyRegion;
    bool mvPartialUpdate = false;
    QByteArray mvPayload;
    quint32 mvTimestamp = 0;
    int mvFrameNumber = 0;
    int mvLatency = 0;
    int mvFrameBudget = 0;
    QElapsedTimer mvPipelineTimer;
    bool mvAVSyncTest = false;
    int mvCodecType = 0;
    QElapsedTimer mvLastUseTimer;

    // The current image converted for the H.264 encoder ahead of its turn.
    AheadPicture mvAheadPicture;

private:
    TVKScreenGrabberImage *mvCurrentImage = nullptr;
    TVKScreenGrabberImage *mvSpareImage = nullptr;
    TVKTimestampProvider *mvTimestampProvider;
};
