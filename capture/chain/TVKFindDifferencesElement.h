#pragma once

#include "TVKScreenGrabberElement.h"

class TVKScreenGrabberImage;

// Finds what changed since the previous frame, whose image it keeps until the next frame; a first
// frame or one of a new size is marked changed as a whole.
class TVKFindDifferencesElement : public TVKScreenGrabberElement
{
public:
    TVKFindDifferencesElement();
    ~TVKFindDifferencesElement() override;

    void mpProcessData(TVKScreenGrabberDataBase *item) override;

private:
    void mfForgetPrevious();

    TVKScreenGrabberImage *mvPreviousImage = nullptr;
};
