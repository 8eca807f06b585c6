#include "TVKScreenGrabberDataWrapper.h"

#include "TVKVisibleMutexLocker.h"

namespace {
const int gRegistered = qRegisterMetaType<TVKScreenGrabberDataWrapper>("TVKScreenGrabberDataWrapper");
}

TVKScreenGrabberDataWrapper::TVKScreenGrabberDataWrapper()
    : mvName(QStringLiteral("TVKScreenGrabberDataWrapper"))
{
    gfVisibleHandOverRelease(this);
}

TVKScreenGrabberDataWrapper::TVKScreenGrabberDataWrapper(const QString &name, TVKScreenGrabberDataBase *item)
    : mvItem(item), mvName(name)
{
    if (mvItem)
        mvItem->mpLock(mpGetHolderName());
    gfVisibleHandOverRelease(this);
}

// A queued signal copies its argument in the emitting thread and hands the copy to the receiving
// thread through Qt's event queue, whose hand-over ThreadSanitizer cannot see: every wrapper marks
// the end of its construction or assignment (release) and whoever reads it next takes that (acquire).
static const TVKScreenGrabberDataWrapper &sfTaken(const TVKScreenGrabberDataWrapper &wrapper)
{
    gfVisibleHandOverAcquire(const_cast<TVKScreenGrabberDataWrapper *>(&wrapper));
    return wrapper;
}

TVKScreenGrabberDataWrapper::TVKScreenGrabberDataWrapper(const TVKScreenGrabberDataWrapper &other)
    : mvItem(sfTaken(other).mvItem), mvName(other.mvName), mvCopy(other.mvCopy + 1)
{
    if (mvItem)
        mvItem->mpLock(mpGetHolderName());
    gfVisibleHandOverRelease(this);
}

TVKScreenGrabberDataWrapper &TVKScreenGrabberDataWrapper::operator=(const TVKScreenGrabberDataWrapper &other)
{
    gfVisibleHandOverAcquire(this);
    sfTaken(other);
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
    gfVisibleHandOverRelease(this);
    return *this;
}

TVKScreenGrabberDataWrapper::~TVKScreenGrabberDataWrapper()
{
    gfVisibleHandOverAcquire(this);
    if (mvItem)
        mvItem->mpUnlock(mpGetHolderName());
}

QString TVKScreenGrabberDataWrapper::mpGetHolderName() const
{
    return mvName + QStringLiteral("_%1").arg(mvCopy, 2, 10, QLatin1Char('0'));
}
