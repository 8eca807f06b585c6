#include "TVKPaddingElement.h"

#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"

#include <cstring>

TVKPaddingElement::TVKPaddingElement() : TVKScreenGrabberElement(QStringLiteral("TVKPaddingElement"))
{
}

void TVKPaddingElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberImage *current = item->mpGetCurrentImage();
    TVKScreenGrabberImage *spare = item->mpGetSpareImage();
    if ((item->mvPaddingX == 0 && item->mvPaddingY == 0) || !current || !spare)
        return;
    const int width = current->mpGetWidth();
    const int height = current->mpGetHeight();
    if (item->mvPaddingX < 0 || item->mvPaddingY < 0 || current->mpGetBytesPerPixel() != 4 ||
        !spare->mpSetProperties(width + item->mvPaddingX, height + item->mvPaddingY, current->mpGetFormat()))
        return;
    spare->mpClear();
    for (int row = 0; row < height; ++row)
        std::memcpy(spare->mpGetScanLine(row), current->mpGetScanLine(row), static_cast<size_t>(width) * 4);
    item->mpSwapImages();
}
