#pragma once

#include "TVKScreenGrabberElement.h"

// Adds the item's black margins on the right and at the bottom, through the spare image.
class TVKPaddingElement : public TVKScreenGrabberElement
{
public:
    TVKPaddingElement();
    void mpProcessData(TVKScreenGrabberDataBase *item) override;
};
