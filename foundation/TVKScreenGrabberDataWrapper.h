#pragma once

#include "TVKScreenGrabberDataBase.h"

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

    TVKScreenGrabberDataBase *mpGetData() const { return mvItem; }
    QString mpGetHolderName() const;

private:
    TVKScreenGrabberDataBase *mvItem = nullptr;
    QString mvName;
    int mvCopy = 0;
};

Q_DECLARE_METATYPE(TVKScreenGrabberDataWrapper)
