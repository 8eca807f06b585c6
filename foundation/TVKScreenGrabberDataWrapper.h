#pragma once

#include "TVKScreenGrabberDataBase.h"
#include "TVKVisibleMutexLocker.h"

#include <QMetaType>
#include <QString>

// Carries a frame item through queued signals. Every copy holds the item under the base name
// followed by _ and a two-digit copy number, so an item sent to several receivers lives until the
// last receiver's copy is gone.
class TVKScreenGrabberDataWrapper
{
public:
    TVKScreenGrabberDataWrapper();
    TVKScreenGrabberDataWrapper(const QString &name, TVKScreenGrabberDataBase *item);
    TVKScreenGrabberDataWrapper(const TVKScreenGrabberDataWrapper &other);
    TVKScreenGrabberDataWrapper &operator=(const TVKScreenGrabberDataWrapper &other);
    ~TVKScreenGrabberDataWrapper();

    // Takes the hand-over of a wrapper that a slot receives by reference (see the .cpp).
    TVKScreenGrabberDataBase *mpGetData() const
    {
        gfVisibleHandOverAcquire(const_cast<TVKScreenGrabberDataWrapper *>(this));
        return mvItem;
    }
    QString mpGetHolderName() const;

private:
    TVKScreenGrabberDataBase *mvItem = nullptr;
    QString mvName;
    int mvCopy = 0;
};

Q_DECLARE_METATYPE(TVKScreenGrabberDataWrapper)
