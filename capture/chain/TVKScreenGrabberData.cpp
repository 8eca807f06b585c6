#include "TVKScreenGrabberData.h"

#include "TVKScreenGrabberImage.h"

#include <utility>

namespace {

const QString kHolder = QStringLiteral("TVKScreenGrabberData");

void replace(TVKScreenGrabberImage *&slot, TVKScreenGrabberImage *image)
{
    if (slot == image)
        return;
    TVKScreenGrabberImage *old = slot;
    slot = image;
    if (image)
        image->mpLock(kHolder);
    if (old)
        old->mpUnlock(kHolder);
}

} // namespace

TVKScreenGrabberData::TVKScreenGrabberData(int id, TVKTimestampProvider *provider)
    : TVKScreenGrabberDataBase(id), mvTimestampProvider(provider)
{
}

TVKScreenGrabberData::~TVKScreenGrabberData()
{
    replace(mvCurrentImage, nullptr);
    replace(mvSpareImage, nullptr);
}

void TVKScreenGrabberData::mpSetCurrentImage(TVKScreenGrabberImage *image)
{
    replace(mvCurrentImage, image);
}

void TVKScreenGrabberData::mpSetSpareImage(TVKScreenGrabberImage *image)
{
    replace(mvSpareImage, image);
}

void TVKScreenGrabberData::mpSwapImages()
{
    std::swap(mvCurrentImage, mvSpareImage);
}
