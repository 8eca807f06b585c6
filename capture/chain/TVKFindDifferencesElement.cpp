#include "TVKFindDifferencesElement.h"

#include "TVKImageHelpers.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"

TVKFindDifferencesElement::TVKFindDifferencesElement()
    : TVKScreenGrabberElement(QStringLiteral("TVKFindDifferencesElement"))
{
}

TVKFindDifferencesElement::~TVKFindDifferencesElement()
{
    mfForgetPrevious();
}

void TVKFindDifferencesElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberImage *current = item->mpGetCurrentImage();
    if (!current || item->mvPartialUpdate)
        return;
    if (mvPreviousImage && mvPreviousImage->mpGetSize() != current->mpGetSize())
        mfForgetPrevious();
    if (!mvPreviousImage) {
        item->mvDirtyRegion += QRect(0, 0, current->mpGetWidth(), current->mpGetHeight());
    } else {
        item->mvDirtyRegion =
            gfFindDifferences(32, mvPreviousImage->mpGetBuffer(), current->mpGetBuffer(),
                              current->mpGetWidth(), current->mpGetHeight(), current->mpGetBytesPerPixel());
        mfForgetPrevious();
    }
    current->mpLock(mvName);
    mvPreviousImage = current;
    item->mvPartialUpdate = true;
}

void TVKFindDifferencesElement::mfForgetPrevious()
{
    if (mvPreviousImage)
        mvPreviousImage->mpUnlock(mvName);
    mvPreviousImage = nullptr;
}
