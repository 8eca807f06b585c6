#pragma once

#include "TVKCapturingEngineType.h"
#include "TVKCodec.h"
#include "TVKScreenGrabberDataWrapper.h"

#include <QObject>

// What the classic capture chain asks of the classic sharing server, which implements it. The server
// lives in its own thread; the getters are called from the screen grabber's thread and guard the
// server's state themselves. The slots are reached through queued connections.
class TVKServerPInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Percent, default 70.
    virtual unsigned int mfGetMaximumCPULoad() = 0;
    virtual TVKCapturingEngineType mfGetCapturingEngineType() = 0;
    virtual TVKCodecType mfGetCodecType() = 0;
    // The codec of the current type, owned by the server; may be null.
    virtual TVKCodec *mfGetCodec() = 0;
    // Desktop coordinates of the captured area.
    virtual void mfGetCaptureRegion(int &x, int &y, int &width, int &height) = 0;
    // Quarter turns of the captured display.
    virtual void mfGetRotation(int &rotation) = 0;
    // Target frames per second (default 20.0).
    virtual float mfGetFrameRate() = 0;
    virtual bool mfIsRunningInService() = 0;

public slots:
    // A finished frame; the hold on the item ends when the copies of the wrapper are gone.
    virtual void mpOnVideoDataAvailable(TVKScreenGrabberDataWrapper aData) = 0;
    virtual void mpOnActualFrameRateInfoAvailable(float aFrameRate) = 0;
};
