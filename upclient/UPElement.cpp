#include "UPElement.h"

#include "ICLoggerModel.h"
#include "TVKScreenGrabberDataBase.h"

#include <algorithm>

float upClampCpuLoad(float load)
{
    if (!(load >= 0.01f))
        return 0.01f;
    return std::min(load, 1.0f);
}

int upRestAfter(qint64 workMs, float load)
{
    load = upClampCpuLoad(load);
    const float rest = std::min((1.0f - load) * float(workMs) / load, 1000.0f);
    return int(rest);
}

UPElement::UPElement(const QString &name) : mvName(name)
{
}

UPElement::~UPElement() = default;

void UPElement::mpSetEnabled(bool enabled)
{
    mvEnabled = enabled;
}

void UPElement::mpPushData(TVKScreenGrabberDataBase *data)
{
    data->mpLock(mvName);
    if (mvEnabled)
        mpProcessData(data);
    if (mvNext)
        mvNext->mpPushData(data);
    data->mpUnlock(mvName);
}

void UPElement::mpPushMessage(const UPMessage &message)
{
    if (mvEnabled && !mpProcessMessage(message))
        mpForwardMessage(message);
}

void UPElement::mpProcessData(TVKScreenGrabberDataBase *)
{
}

void UPElement::mpPrepareAhead(TVKScreenGrabberDataBase *)
{
}

bool UPElement::mpProcessMessage(const UPMessage &)
{
    gfLog(gLogDebug, QStringLiteral("[UPElement::mpProcessMessage] element: %1").arg(mvName));
    return false;
}

void UPElement::mpForwardMessage(const UPMessage &message)
{
    if (!mvEnabled)
        return;
    if (message.direction == UPMessage::Downstream && mvNext)
        mvNext->mpPushMessage(message);
    else if (message.direction == UPMessage::Upstream && mvPrevious)
        mvPrevious->mpPushMessage(message);
}

void UPElement::mpLinkTo(UPElement *next)
{
    mvNext = next;
    if (next)
        next->mvPrevious = this;
}

bool UPCapturingElementBase::mpSetCaptureRegion(const QRect &region, bool alphaBlending, int rotation,
                                                int displayId, int engineType)
{
    if (region == mvRegion && alphaBlending == mvAlphaBlending && rotation == mvRotation &&
        displayId == mvDisplayId && engineType == mvEngineType)
        return false;
    mvRegion = region;
    mvAlphaBlending = alphaBlending;
    mvRotation = rotation;
    mvDisplayId = displayId;
    mvEngineType = engineType;
    return true;
}

void UPCapturingElementBase::mpSetMaxFrameRate(int framesPerSecond)
{
    mvMaxFrameRate = framesPerSecond;
}

void UPCapturingElementBase::mpSetMaxCpuLoad(float load)
{
    mvMaxCpuLoad = upClampCpuLoad(load);
}
