#include "TVKScreenGrabberElement.h"

#include "TVKScreenGrabberDataBase.h"

TVKScreenGrabberElement::TVKScreenGrabberElement(const QString &name) : mvName(name)
{
}

TVKScreenGrabberElement::~TVKScreenGrabberElement() = default;

void TVKScreenGrabberElement::mpPushData(TVKScreenGrabberDataBase *item)
{
    const QString name = mvName;
    item->mpLock(name);
    if (mvEnabled)
        mpProcessData(item);
    if (mvNextElement)
        mvNextElement->mpPushData(item);
    item->mpUnlock(name);
}

void TVKScreenGrabberElement::mpProcessData(TVKScreenGrabberDataBase *item)
{
    Q_UNUSED(item)
}

void TVKScreenGrabberElement::mpSetMaxCpuLoad(float load)
{
    if (load != mvMaxCpuLoad)
        mvMaxCpuLoad = load;
}

int TVKScreenGrabberElement::mpLoadLimitSleep(float load, qint64 workMs)
{
    const float sleep = (1.0f - load) * static_cast<float>(workMs) / load;
    // A load of 0 would divide by zero; it means "never work" and gets the longest pause.
    if (!(sleep <= 1000.0f))
        return 1000;
    return static_cast<int>(sleep);
}

TVKCapturingElementBase::TVKCapturingElementBase(const QString &name) : TVKScreenGrabberElement(name)
{
}

void TVKCapturingElementBase::mpSetCaptureRegion(int x, int y, int width, int height,
                                                 bool captureAlphaBlending, int rotation)
{
    mfStoreCaptureRegion(x, y, width, height, captureAlphaBlending, rotation);
}

bool TVKCapturingElementBase::mfStoreCaptureRegion(int x, int y, int width, int height,
                                                   bool captureAlphaBlending, int rotation)
{
    const bool same = mvRotationSet && x == mvCaptureX && y == mvCaptureY && width == mvCaptureWidth &&
                      height == mvCaptureHeight && captureAlphaBlending == mvCaptureAlphaBlending &&
                      rotation == mvRotation;
    if (same)
        return false;
    mvCaptureX = x;
    mvCaptureY = y;
    mvCaptureWidth = width;
    mvCaptureHeight = height;
    mvCaptureAlphaBlending = captureAlphaBlending;
    mvRotation = rotation;
    mvRotationSet = true;
    return true;
}
