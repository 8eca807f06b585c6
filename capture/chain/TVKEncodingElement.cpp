#include "TVKEncodingElement.h"

#include "TVKCodec.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"

#include <QElapsedTimer>

TVKEncodingElement::TVKEncodingElement() : TVKScreenGrabberElement(QStringLiteral("TVKEncodingElement"))
{
}

TVKEncodingElement::~TVKEncodingElement()
{
    if (mvCodec)
        mvCodec->mpSetOutput(nullptr);
}

void TVKEncodingElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberImage *image = item->mpGetCurrentImage();
    if (!image || !mvCodec)
        return;
    QElapsedTimer work;
    work.start();
    if (!item->mvPartialUpdate)
        item->mvDirtyRegion += QRect(0, 0, image->mpGetWidth(), image->mpGetHeight());
    mvCodec->mpSetFrameNumber(item->mvTimestamp);
    mvCodec->mpSetOutput(&item->mvPayload);
    mvCodec->mpBeginFrame(image->mpGetWidth(), image->mpGetHeight());
    if (!item->mvDirtyRegion.isEmpty())
        mvCodec->mpEncode(item->mvFrameNumber, image, item->mvDirtyRegion);
    const qint64 budget = item->mvFrameBudget - work.elapsed();
    mvCodec->mpUpdateQuality(budget > 10 ? static_cast<int>(budget) : 10, image);
    mvCodec->mpEndFrame();
}
