#pragma once

#include <QRect>
#include <QtGlobal>

#include <QString>
#include <atomic>

class TVKScreenGrabberDataBase;

// A control message travelling along the chain: direction 0 upstream (towards capture), 1 downstream.
// Type 0 asks the encoder for a restart, so that the next frame is a key frame.
struct UPMessage
{
    enum Direction
    {
        Upstream = 0,
        Downstream = 1
    };
    enum Type
    {
        RestartEncoder = 0
    };
    int direction = Upstream;
    int type = RestartEncoder;
};

// A stage of the unified video pipeline. A pushed frame is held under the element's name while
// this element (when enabled) and everything downstream work on it, on the pushing thread.
// Enabling and linking happen on the grabber's thread while nothing flows.
class UPElement
{
public:
    explicit UPElement(const QString &name);
    virtual ~UPElement();
    UPElement(const UPElement &) = delete;
    UPElement &operator=(const UPElement &) = delete;

    virtual void mpSetEnabled(bool enabled);
    virtual void mpPushData(TVKScreenGrabberDataBase *data);
    // Offers the message to this element; a disabled element swallows it, an enabled one passes on
    // what it does not consume.
    virtual void mpPushMessage(const UPMessage &message);
    virtual void mpProcessData(TVKScreenGrabberDataBase *data);
    // Work on the frame that need not wait for this element's thread: a hand-over calls it for the
    // element behind it on the handing thread, before it queues the frame, so it overlaps the work on
    // earlier frames. An element that can do its part there does it and offers the frame to the one
    // behind it; by default nothing is done ahead, here or behind. The frame is held by the caller.
    virtual void mpPrepareAhead(TVKScreenGrabberDataBase *data);
    // True when the message was consumed.
    virtual bool mpProcessMessage(const UPMessage &message);
    // Hands the message to the neighbour in its direction (only while enabled).
    virtual void mpForwardMessage(const UPMessage &message);

    const QString &name() const { return mvName; }
    bool mpIsEnabled() const { return mvEnabled; }
    UPElement *mpGetNext() const { return mvNext; }
    UPElement *mpGetPrevious() const { return mvPrevious; }
    // Sets this element's next and the other's previous.
    void mpLinkTo(UPElement *next);

protected:
    UPElement *mvNext = nullptr;
    UPElement *mvPrevious = nullptr;

private:
    const QString mvName;
    // Read on the capture, hand-over and output threads, written on the grabber's.
    std::atomic<bool> mvEnabled{false};
};

// The head of the chain: fills frames with desktop pixels.
class UPCapturingElementBase : public UPElement
{
public:
    explicit UPCapturingElementBase(const QString &name) : UPElement(name) {}

    // Stores the settings when any differs; true when something changed.
    virtual bool mpSetCaptureRegion(const QRect &region, bool alphaBlending, int rotation, int displayId,
                                    int engineType);
    virtual void mpSetMaxFrameRate(int framesPerSecond);
    virtual void mpSetPaused(bool) {}
    virtual void mpStop() {}

    // The share of a thread's time the capture work may use, clamped to 0.01..1.
    void mpSetMaxCpuLoad(float load);
    float mpGetMaxCpuLoad() const { return mvMaxCpuLoad; }
    const QRect &mpGetRegion() const { return mvRegion; }
    int mpGetMaxFrameRate() const { return mvMaxFrameRate; }

protected:
    float mvMaxCpuLoad = 1.0f;
    QRect mvRegion; // inclusive edges; none at first (0, 0, -1, -1)
    int mvRotation = 0;
    bool mvAlphaBlending = false;
    int mvDisplayId = 0;
    int mvEngineType = 0;
    int mvMaxFrameRate = 0;
};

// The clamp every element applies to a CPU load share.
float upClampCpuLoad(float load);
// How long to rest after work of workMs so that it takes no more than load of the time: at most
// 1000 ms.
int upRestAfter(qint64 workMs, float load);
