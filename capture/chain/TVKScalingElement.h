#pragma once

#include "TVKScreenGrabberElement.h"

// Scales the item's picture to its target size into the spare image and makes that the current one.
class TVKScalingElement : public TVKScreenGrabberElement
{
public:
    TVKScalingElement();
    void mpProcessData(TVKScreenGrabberDataBase *item) override;
};
