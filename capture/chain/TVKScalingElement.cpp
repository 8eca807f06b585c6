#include "TVKScalingElement.h"

#include "TVKRescaler.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"

TVKScalingElement::TVKScalingElement() : TVKScreenGrabberElement(QStringLiteral("TVKScalingElement"))
{
}

void TVKScalingElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberImage *current = item->mpGetCurrentImage();
    const int width = item->mvTargetWidth;
    const int height = item->mvTargetHeight;
    if (!current || width < 0 || height < 0 ||
        (current->mpGetWidth() == width && current->mpGetHeight() == height))
        return;
    if (!item->mpGetSpareImage())
        item->mpSetSpareImage(new TVKScreenGrabberImage(0));
    TVKScreenGrabberImage *spare = item->mpGetSpareImage();
    if (!spare->mpSetProperties(width, height, QImage::Format_RGB32))
        return;
    gfRescaleRGB32(current->mpGetBuffer(), current->mpGetWidth(), current->mpGetHeight(),
                   spare->mpGetBuffer(), width, height, 0);
    item->mpSwapImages();
    if (item->mvPartialUpdate)
        item->mvDirtyRegion = QRegion(0, 0, width, height);
}
