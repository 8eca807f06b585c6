#include "TVKPreviewCapturedEvent.h"

#include "TVKScreenGrabberImage.h"
#include "TVKVisibleMutexLocker.h"

TVKPreviewCapturedEvent::TVKPreviewCapturedEvent(TVKScreenGrabberImage *image)
    : QEvent(kType), mvImage(QStringLiteral("TVKPreviewCapturedEvent"), image)
{
    gfVisibleHandOverRelease(this);
}

TVKScreenGrabberImage *TVKPreviewCapturedEvent::mpGetImage() const
{
    return static_cast<TVKScreenGrabberImage *>(mvImage.mpGetData());
}
