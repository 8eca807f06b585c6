#pragma once

#include "TVKScreenGrabberDataWrapper.h"
#include "TVKScreenGrabberElement.h"

#include <QElapsedTimer>
#include <QObject>

class TVKTimestampProvider;

// The chain's last element: lets go of the item's images and hands every frame with encoded bytes
// to the sharing server, and once a second or less often the frame rate measured.
class TVKDataPropagationElement : public QObject, public TVKScreenGrabberElement
{
    Q_OBJECT
public:
    // clock: where the frame-rate measurement takes its time from (not owned); null uses a timer.
    explicit TVKDataPropagationElement(TVKTimestampProvider *clock = nullptr);

    void mpProcessData(TVKScreenGrabberDataBase *item) override;

signals:
    void sgVideoDataAvailable(TVKScreenGrabberDataWrapper aData);
    void sgActualFrameRateInfoAvailable(float aFrameRate);

private:
    qint64 mfRateElapsed() const;
    void mfRestartRateTimer();

    TVKTimestampProvider *mvClock;
    quint32 mvRateStart = 0;
    QElapsedTimer mvFrameRateTimer;
    bool mvStarted = false;
    unsigned mvFrameCount = 0;
    QElapsedTimer mvLogTimer;
};
