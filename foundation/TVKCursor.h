#pragma once

#include <QImage>
#include <QMetaType>
#include <QMutex>

// The mouse pointer as captured: a colour cursor fills the colour image, a monochrome one the two
// masks. Copies take the fields, not the mutex; copying does not lock.
class TVKCursor
{
public:
    // Out of line so that every user links the meta-type registration.
    TVKCursor();
    TVKCursor(const TVKCursor &other) { mfCopy(other); }
    TVKCursor &operator=(const TVKCursor &other)
    {
        if (this != &other)
            mfCopy(other);
        return *this;
    }

    bool mvVisible = false;
    quint32 mvHandle = 0;
    QImage mvColorImage;
    QImage mvAndMask;
    QImage mvXorMask;
    int mvHotSpotX = 0;
    int mvHotSpotY = 0;
    bool mvHideShadow = false;
    QMutex mvMutex;

private:
    void mfCopy(const TVKCursor &other)
    {
        mvVisible = other.mvVisible;
        mvHandle = other.mvHandle;
        mvColorImage = other.mvColorImage;
        mvAndMask = other.mvAndMask;
        mvXorMask = other.mvXorMask;
        mvHotSpotX = other.mvHotSpotX;
        mvHotSpotY = other.mvHotSpotY;
        mvHideShadow = other.mvHideShadow;
    }
};

Q_DECLARE_METATYPE(TVKCursor)
