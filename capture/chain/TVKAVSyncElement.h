#pragma once

#include "TVKAVSyncSink.h"
#include "TVKScreenGrabberElement.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRect>

#include <memory>

class TVKTimestampProvider;

// For audio/video synchronisation measurements: while an item asks for the test, paints a 200 x 200
// square into the top right corner, black for 20 s and white for 5 s in turn, and tells the helper
// program through its sink the square's colour and place and when to play a sound.
//
// The sink is connected on the thread that builds the element and given the messages on the
// processing thread.
class TVKAVSyncElement : public TVKScreenGrabberElement
{
public:
    // clock: where the phases take their time from (not owned); null uses a timer of the element.
    // sink: the link to the helper program (owned); null drops the messages.
    explicit TVKAVSyncElement(TVKTimestampProvider *clock = nullptr,
                              std::unique_ptr<TVKAVSyncSink> sink = nullptr);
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
    std::unique_ptr<TVKAVSyncSink> mvSink;
    QRect mvLastSquare;
};
