/*
 * Marks frames with a square whose colour alternates on a timer and reports each change to a sink,
 * so that picture and sound can be compared. Every processed frame advances the phase under the
 * mutex, sends the messages that follow from it and then paints with local copies outside the
 * lock. Without a sink the square is still painted and the messages are dropped.
 */
#include "TVKAVSyncElement.h"

#include "ICLoggerModel.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTimestampProvider.h"
#include "TVKVisibleMutexLocker.h"

#include <QPainter>

TVKAVSyncElement::TVKAVSyncElement(TVKTimestampProvider *clock, std::unique_ptr<TVKAVSyncSink> sink)
    : TVKScreenGrabberElement(QStringLiteral("TVKAVSyncElement")), mvClock(clock), mvSink(std::move(sink))
{
    const bool connected = mvSink && mvSink->mpConnect();
    gfLog(gLogDebug, connected ? QStringLiteral("Connected with AVSyncTestHelper.")
                               : QStringLiteral("Not connected with AVSyncTestHelper."));
}

TVKAVSyncElement::~TVKAVSyncElement() = default;

void TVKAVSyncElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberImage *image = item->mpGetCurrentImage();
    if (!item->mvAVSyncTest || !image || image->mpGetWidth() <= 0 || image->mpGetHeight() <= 0)
        return;
    const QRect bounds(0, 0, image->mpGetWidth(), image->mpGetHeight());
    QRect square;
    int phase = 0;
    {
        TVKVisibleMutexLocker locker(&mvPhaseMutex);
        // Both tests use the phase found on entry, so a frame makes at most one change; a square
        // that just turned white cannot turn black again at once.
        const int previous = mvPhase;
        bool goBlack = previous == 0 || (previous == 2 && mfElapsed() >= 5000);
        if (previous == 1 && mfElapsed() >= 20000) {
            mvPhase = 2;
            mfSend(QStringLiteral("color:white"));
            mfRestartPhaseTimer();
        }
        if (goBlack) {
            // The sound belongs to the change from white to black, not to the first black phase.
            if (previous == 2)
                mfSend(QStringLiteral("playsound"));
            mvPhase = 1;
            mfSend(QStringLiteral("color:black"));
            mfRestartPhaseTimer();
        }
        phase = mvPhase;
        // Corners are inclusive: in a 1920 pixel wide image the square spans columns 1720 to 1919.
        // In an image narrower than 200 it starts at a negative column and the painter clips it.
        square =
            QRect(QPoint(bounds.right() - 199, bounds.top()), QPoint(bounds.right(), bounds.top() + 199));
        if (square != mvLastSquare) {
            mvLastSquare = square;
            mfSend(QStringLiteral("location:%1:%2:%3:%4")
                       .arg(square.left())
                       .arg(square.top())
                       .arg(square.width())
                       .arg(square.height()));
        }
    }
    if (phase != 1 && phase != 2)
        return;
    // Wraps the frame's own memory without a copy, so painting changes the frame itself.
    QImage canvas(image->mpGetBuffer(), image->mpGetWidth(), image->mpGetHeight(), image->mpGetBytesPerLine(),
                  image->mpGetFormat());
    QPainter painter(&canvas);
    // An outline would extend the square by a pixel.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(phase == 1 ? Qt::black : Qt::white, Qt::SolidPattern));
    painter.drawRect(square);
}

qint64 TVKAVSyncElement::mfElapsed() const
{
    if (mvClock)
        return static_cast<quint32>(mvClock->mpGetTimestamp() - mvPhaseStart);
    return mvPhaseTimer.elapsed();
}

void TVKAVSyncElement::mfRestartPhaseTimer()
{
    if (mvClock)
        mvPhaseStart = mvClock->mpGetTimestamp();
    else
        mvPhaseTimer.restart();
}

void TVKAVSyncElement::mfSend(const QString &message)
{
    if (mvSink)
        mvSink->mpSendMessage(message);
}
