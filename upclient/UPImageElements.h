#pragma once

#include "UPElement.h"

// Scales the captured picture to the agreed stream size less the padding (stretching it; the
// aspect ratio is the session owner's business). Works ahead when asked.
class UPScalingElement : public UPElement
{
public:
    UPScalingElement() : UPElement(QStringLiteral("UPScalingElement")) {}
    void mpProcessData(TVKScreenGrabberDataBase *data) override;
    void mpPrepareAhead(TVKScreenGrabberDataBase *data) override;
};

// Adds the padding: black columns on the right, black rows at the bottom. Works ahead when asked.
class UPPaddingElement : public UPElement
{
public:
    UPPaddingElement() : UPElement(QStringLiteral("UPPaddingElement")) {}
    void mpProcessData(TVKScreenGrabberDataBase *data) override;
    void mpPrepareAhead(TVKScreenGrabberDataBase *data) override;
};

// Closes the chain behind the video output; stays disabled, frames pass it untouched.
class UPScreenGrabberEndElement : public UPElement
{
public:
    UPScreenGrabberEndElement() : UPElement(QStringLiteral("UPScreenGrabberEndElement")) {}
    void mpSetEnabled(bool) override {}
};
