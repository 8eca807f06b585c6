#pragma once

#include "TVKAVSyncSink.h"
#include "TVKThread.h"

#include <QMutex>
#include <QString>

#include <atomic>

class TVKScreenGrabber;
class TVKServerPInterface;
class TVKTimestampProxy;

// The thread in which the classic sharing server captures and encodes the screen. It keeps every
// capture setting; each run makes a fresh TVKScreenGrabber, copies the settings into it, runs it and
// deletes it. While a run is in progress the setters also update the live grabber, so a change takes
// effect on the next frame. All operations are called from the server's thread.
class TVKScreenGrabberThread : public TVKThread
{
public:
    TVKScreenGrabberThread(TVKServerPInterface *server, TVKTimestampProxy *timestampProvider);
    // Stops a run that is still in progress and waits for it.
    ~TVKScreenGrabberThread() override;

    void mpStart(bool aCapturePreview);
    // Asks the run to end and waits up to about 8 s for it.
    void mpStop();
    void mpPause();
    void mpResume();
    void mpSetCaptureAlphaBlending(bool enabled);
    void mpSetAVSyncTestEnabled(bool enabled);
    // Where the A/V sync element of the next run sends its messages; set while no run is in progress.
    void mpSetAVSyncSinkFactory(TVKAVSyncSinkFactory factory) { mvAVSyncSinkFactory = std::move(factory); }
    // A sink for the running grabber's A/V sync element; null without a factory.
    std::unique_ptr<TVKAVSyncSink> mpCreateAVSyncSink() const;
    void mpSetScreenId(int screenId);
    void mpSetCaptureRegion(int left, int top, int right, int bottom);
    void mpSetRotation(int quarterTurns);
    void mpSetScaledResolution(int width, int height, int paddingX, int paddingY);
    // A running thread is restarted in the same mode.
    void mpSetInputDesktopOverlay(const QString &overlay);
    void mpRequestFullFrame();
    void mpRequestPreview();
    void mpBackupComposition();

    int mpGetScreenId() const { return mvScreenId; }
    QString mpGetInputDesktopOverlay() const { return mvInputDesktopOverlay; }

protected:
    void run() override;
    // The grabber of one run; tests substitute their own.
    virtual TVKScreenGrabber *mfCreateGrabber();

    TVKServerPInterface *mvServer;
    TVKTimestampProxy *mvTimestampProvider;

private:
    template <typename Apply> void mfOnLiveGrabber(Apply apply);

    // Guards the live grabber pointer: the setters use the grabber while the run may end and delete it.
    QMutex mvLiveMutex;
    TVKScreenGrabber *mvLiveGrabber = nullptr;
    std::atomic<bool> mvPaused{true};
    bool mvCaptureAlphaBlending = false;
    bool mvAVSyncTest = false;
    TVKAVSyncSinkFactory mvAVSyncSinkFactory;
    std::atomic<bool> mvCapturePreview{false};
    int mvScreenId;
    int mvCaptureLeft = 0;
    int mvCaptureTop = 0;
    int mvCaptureRight = -1;
    int mvCaptureBottom = -1;
    int mvRotation = 0;
    int mvTargetWidth = -1;
    int mvTargetHeight = -1;
    QString mvInputDesktopOverlay;
    int mvPaddingX = 0;
    int mvPaddingY = 0;
};
