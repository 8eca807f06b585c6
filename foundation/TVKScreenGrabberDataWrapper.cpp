#include "TVKScreenGrabberDataWrapper.h"

namespace {
const int gRegistered = qRegisterMetaType<TVKScreenGrabberDataWrapper>("TVKScreenGrabberDataWrapper");
}

TVKScreenGrabberDataWrapper::TVKScreenGrabberDataWrapper()
    : mvName(QStringLiteral("TVKScreenGrabberDataWrapper"))
{
}

TVKScreenGrabberDataWrapper::TVKScreenGrabberDataWrapper(const QString &name, TVKScreenGrabberDataBase *item)
    : mvItem(item), mvName(name)
{
    if (mvItem)
        mvItem->mpLock(mpGetHolderName());
}

TVKScreenGrabberDataWrapper::TVKScreenGrabberDataWrapper(const TVKScreenGrabberDataWrapper &other)
    : mvItem(other.mvItem), mvName(other.mvName), mvCopy(other.mvCopy + 1)
{
    if (mvItem)
        mvItem->mpLock(mpGetHolderName());
}

TVKScreenGrabberDataWrapper &TVKScreenGrabberDataWrapper::operator=(const TVKScreenGrabberDataWrapper &other)
{
    TVKScreenGrabberDataBase *oldItem = mvItem;
    const QString oldHolder = mpGetHolderName();
    mvItem = other.mvItem;
    mvName = other.mvName;
    mvCopy = other.mvCopy + 1;
    // Lock the new item before releasing the old one, so assigning the same item never frees it.
    if (mvItem)
        mvItem->mpLock(mpGetHolderName());
    if (oldItem)
        oldItem->mpUnlock(oldHolder);
    return *this;
}

TVKScreenGrabberDataWrapper::~TVKScreenGrabberDataWrapper()
{
    if (mvItem)
        mvItem->mpUnlock(mpGetHolderName());
}

QString TVKScreenGrabberDataWrapper::mpGetHolderName() const
{
    return mvName + QStringLiteral("_%1").arg(mvCopy, 2, 10, QLatin1Char('0'));
}
