#pragma once

#include <QString>

class TVKScreenGrabberDataBase;

// One element of the classic capture chain. An element holds an item under its name while it works
// on it or keeps it; an item only its pool holds is free for reuse. The chain is linked once before
// the first item and not changed while items flow; no element owns or deletes another.
class TVKScreenGrabberElement
{
public:
    explicit TVKScreenGrabberElement(const QString &name);
    virtual ~TVKScreenGrabberElement();
    TVKScreenGrabberElement(const TVKScreenGrabberElement &) = delete;
    TVKScreenGrabberElement &operator=(const TVKScreenGrabberElement &) = delete;

    // Holds the item, works on it when enabled, passes it on and lets go; the rest of the chain up to
    // the next hand-over runs inside this call, on the caller's thread.
    virtual void mpPushData(TVKScreenGrabberDataBase *item);
    // The element's work on one item.
    virtual void mpProcessData(TVKScreenGrabberDataBase *item);
    // Work on the item that does not have to wait for the element's turn: a hand-over element calls
    // it for the element after it on the handing thread, before it queues the item, so it runs while
    // the receiving thread still works on earlier items. The item is held by the caller.
    virtual void mpPrepareAhead(TVKScreenGrabberDataBase *item) { (void)item; }

    void mpSetNextElement(TVKScreenGrabberElement *next) { mvNextElement = next; }
    TVKScreenGrabberElement *mpGetNextElement() const { return mvNextElement; }
    void mpSetEnabled(bool enabled) { mvEnabled = enabled; }
    bool mpIsEnabled() const { return mvEnabled; }
    void mpSetMaxCpuLoad(float load);
    float mpGetMaxCpuLoad() const { return mvMaxCpuLoad; }
    // Only right after construction, before the first item.
    void mpSetName(const QString &name) { mvName = name; }
    QString mpGetName() const { return mvName; }

    // Milliseconds a worker sleeps after workMs of work so that it works at most the fraction load of
    // the time: (1 - load) / load x work, at most 1000.
    static int mpLoadLimitSleep(float load, qint64 workMs);

protected:
    TVKScreenGrabberElement *mvNextElement = nullptr;
    bool mvEnabled = true;
    QString mvName;
    float mvMaxCpuLoad = 0.5f;
};

// The first element of a chain: it captures the screen into the items pushed into it.
class TVKCapturingElementBase : public TVKScreenGrabberElement
{
public:
    explicit TVKCapturingElementBase(const QString &name);

    // Stores the six values when any of them differs from the stored ones.
    virtual void mpSetCaptureRegion(int x, int y, int width, int height, bool captureAlphaBlending,
                                    int rotation);
    virtual void mpRefresh() {}
    virtual void mpSetPaused(bool paused) { (void)paused; }
    virtual void mpStop() {}

protected:
    // Whether the six values differ from the stored ones; stores them when they do.
    bool mfStoreCaptureRegion(int x, int y, int width, int height, bool captureAlphaBlending, int rotation);

    int mvCaptureX = 0;
    int mvCaptureY = 0;
    int mvCaptureWidth = 0;
    int mvCaptureHeight = 0;
    int mvRotation = 0;
    bool mvRotationSet = false;
    bool mvCaptureAlphaBlending = false;
};
