#pragma once

#include "TVKScreenGrabberDataWrapper.h"

#include <QEvent>

class TVKScreenGrabberImage;

// Posted to the sharing server with a captured preview; holds the image until the event is deleted.
// The end of construction is marked for ThreadSanitizer, which cannot see Qt's posted-event queue:
// the receiver takes it (gfVisibleHandOverAcquire on the event) before reading the event.
class TVKPreviewCapturedEvent : public QEvent
{
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(1006);

    explicit TVKPreviewCapturedEvent(TVKScreenGrabberImage *image);

    TVKScreenGrabberImage *mpGetImage() const;

private:
    TVKScreenGrabberDataWrapper mvImage;
};
