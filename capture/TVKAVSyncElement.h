#pragma once

#include "TVKScreenGrabberElement.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRect>

class TVKLocalCommunication;
class TVKTimestampProvider;

// For audio/video synchronisation measurements: while an item asks for the test, paints a 200 x 200
// square into the top right corner, black for 20 s and white for 5 s in turn, and tells the helper
// program on the local socket "avsynctest" the square's colour and place and when to play a sound.
//
// The helper link belongs to the thread that builds the element; messages from the processing thread
// reach it as queued calls, so that thread must process events.
class TVKAVSyncElement : public TVKScreenGrabberElement
{
public:
    // clock: where the phases take their time from (not owned); null uses a timer of the element.
    explicit TVKAVSyncElement(TVKTimestampProvider *clock = nullptr);
    ~TVKAVSyncElement() override;

    void mpProcessData(TVKScreenGrabberDataBase *item) override;

private:
    qint64 mfElapsed() const;
    void mfRestartPhaseTimer();
    void mfSend(const QString &message);

    QMutex mvPhaseMutex;
    QElapsedTimer mvPhaseTimer;
    TVKTimestampProvider *mvClock;
    quint32 mvPhaseStart = 0;
    int mvPhase = 0;
    TVKLocalCommunication *mvLink;
    QRect mvLastSquare;
};
