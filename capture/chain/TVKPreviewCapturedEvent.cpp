#include "TVKPreviewCapturedEvent.h"

#include "TVKScreenGrabberImage.h"

TVKPreviewCapturedEvent::TVKPreviewCapturedEvent(TVKScreenGrabberImage *image)
    : QEvent(kType), mvImage(QStringLiteral("TVKPreviewCapturedEvent"), image)
{
}

TVKScreenGrabberImage *TVKPreviewCapturedEvent::mpGetImage() const
{
    return static_cast<TVKScreenGrabberImage *>(mvImage.mpGetData());
}
