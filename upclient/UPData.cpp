#include "UPData.h"

#include "DataPlaneMessages.h"
#include "TVKScreenGrabberImage.h"

namespace {
const QString kImageHolder = QStringLiteral("UPScreenGrabberData");

void replaceImage(TVKScreenGrabberImage *&slot, TVKScreenGrabberImage *image)
{
    if (slot == image)
        return;
    if (image)
        image->mpLock(kImageHolder);
    TVKScreenGrabberImage *previous = slot;
    slot = image;
    if (previous)
        previous->mpUnlock(kImageHolder);
}
} // namespace

UPData::UPData(int id, TVKTimestampProvider *provider, int dataType)
    : TVKScreenGrabberDataBase(id), mvTimestampProvider(provider), mvBuffer(new uchar[kCapacity]),
      mvDataType(dataType)
{
}

UPData::~UPData() = default;

UPScreenGrabberData::UPScreenGrabberData(int id, TVKTimestampProvider *provider)
    : UPData(id, provider, kScreenFrame), mvHeader(new unifiedprotocoldataplane::VideoMessageHeader)
{
}

UPScreenGrabberData::~UPScreenGrabberData()
{
    mpSetImage(nullptr);
    mpSetTempImage(nullptr);
}

void UPScreenGrabberData::mpSetImage(TVKScreenGrabberImage *image)
{
    replaceImage(mvImage, image);
}

void UPScreenGrabberData::mpSetTempImage(TVKScreenGrabberImage *image)
{
    replaceImage(mvTempImage, image);
}
