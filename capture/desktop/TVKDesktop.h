#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

#include "TVKDesktopConfig.h"
#include "platform/DisplayConfiguration.h"

class TVKCursor;
class TVKScreenGrabberImage;

namespace platform {
class ScreenSource;
class CursorSource;
} // namespace platform

// Access to the local interactive desktop: screen grabs into frame images, the pointer's position
// and shape, desktop names and the primary display. Each user builds its own instance in the thread
// that uses it; an instance is never shared between threads. The static operations keep no state.
//
// This session has one desktop, "Default", which is always the input desktop.
class TVKDesktop : public QObject
{
    Q_OBJECT
public:
    // Reads the session's display, connecting on the first grab or shape read.
    explicit TVKDesktop(QObject *parent = nullptr);
    // Reads through the given sources (either may be null: then that read fails).
    TVKDesktop(std::unique_ptr<platform::ScreenSource> screen, std::unique_ptr<platform::CursorSource> cursor,
               QObject *parent = nullptr);
    ~TVKDesktop() override;

    // Sizes the image to the region (inclusive edges) in Format_RGB32 and fills it with the screen;
    // parts off the screen stay black. When the screen cannot be read at all, the image shows
    // "Unable to capture desktop" and the answer is still true, so a stream goes on. False only when
    // the image cannot be sized. An empty or inverted region leaves the image alone and answers true.
    // Alpha-blended windows are always part of the screen here; the flag changes nothing.
    bool mpGrabScreen(const QRect &aRegion, bool aCaptureAlphaBlending, TVKScreenGrabberImage *apImage);

    // Fills the record with the pointer shape of the handle: hot spot, and either the colour image
    // with its AND mask or, for a monochrome shape, the AND and XOR masks.
    bool mfGetCursor(quint32 aCursor, TVKCursor *apCursor);

    // Pointer position and the handle of the shape shown (0 when none is shown), read through the
    // calling thread's display connection. False, logged, when either cannot be read.
    static bool mpGetCursorPosition(int *aX, int *aY, quint32 *aCursor);
    // The same through this object's cursor source, so that a test can hand it a fake pointer.
    bool mpReadCursorPosition(int *aX, int *aY, quint32 *aCursor);
    // The primary display's rectangle; the null rectangle without a display.
    static QRect mpGetPrimaryScreenGeometry();
    // The primary display's number (see platform::Monitor); -1 without a display.
    static int mpGetPrimaryScreenNumber();

    static QString mpGetInputDesktopName();
    static QString mpGetThreadDesktopName();
    static bool mpIsThreadOnInputDesktop();
    static bool mpSwitchToInputDesktop(QString &aError);
    // Blocks or unblocks the local keyboard and mouse; the input injected for remote control still
    // gets through. False when it cannot be done.
    static bool mpBlockInput(bool aBlock);

    // The process-wide display configuration. Every operation but Save/RestoreDesktopState takes the
    // one recursive desktop-configuration lock; they may be called from any thread, and each caller
    // gets a copy of the snapshot.

    // The current snapshot, regenerated when the stored one is not valid (and on the first call,
    // which captures the primary path); a pending mode request is applied again first.
    static TVKDesktopConfig mpGetDesktopConfig();
    // Rereads the display layout (after a display change).
    static void mpUpdateDesktopConfig();
    // Chooses the captured path: the primary one for mode 0, another one for mode 1, extending the
    // desktop onto an idle output or a virtual monitor when there is only one. False when no extended
    // desktop is possible or the extension failed.
    static bool mpSetExtendedDesktopMode(TVKExtendedDesktopMode aMode, int aScreenId);
    // The room display's native size, which the best mode of a virtual path is measured against.
    // A dimension of 0 or less means there is none.
    static void mpSetNativeResolution(int aWidth, int aHeight);
    static void mpLogDesktopConfig();
    // Builds a configuration from the display layout; false when it cannot be read.
    static bool GenerateConfig(TVKDesktopConfig &aConfig);
    // Sets a mode of that size on the path; regenerates on success.
    static bool SetResolution(int aPathId, int aWidth, int aHeight);
    // Remembers the current display layout; RestoreDesktopState puts it back (as often as asked)
    // and switches off what this program extended the desktop onto.
    static void SaveDesktopState();
    static void RestoreDesktopState();

    // Starts the display configuration afresh over the given layout (null: the session's, on first
    // need), forgetting the stored snapshot, requests and saved layout. For tests.
    static void mpResetDesktopConfig(std::unique_ptr<platform::DisplayConfiguration> aBackend);
    // How the extension waits between its attempts (milliseconds); a sleep by default. For tests.
    static void mpSetDesktopConfigWait(std::function<void(int)> aWait);

public slots:
    // Stamps the image and grabs the primary display. The pointer is never drawn into a grab.
    bool mfGrabScreenHelper(bool aCaptureAlphaBlending, bool aEmbedMouse, TVKScreenGrabberImage *apImage);

private:
    bool mfGrabScreenUsingGDI(const QRect &aRegion, bool aCaptureAlphaBlending,
                              TVKScreenGrabberImage *apImage);
    bool mfCopyScreen(const QRect &aRegion, TVKScreenGrabberImage *apImage);
    static void mfDrawUnableToCapture(TVKScreenGrabberImage *apImage);

    std::unique_ptr<platform::ScreenSource> mvScreen;
    std::unique_ptr<platform::CursorSource> mvCursor;
    bool mvConnectsOnDemand;
    QString mvGrabMethod;
};

// The system's text for an error number; empty when the system has none.
QString gfGetWindowsErrorMessage(int aErrorCode);
