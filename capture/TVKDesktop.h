#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <memory>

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

    // Pointer position and the handle of the shape shown (0 when none is shown).
    static bool mpGetCursorPosition(int *aX, int *aY, quint32 *aCursor);
    // The primary display's rectangle; the null rectangle without a display.
    static QRect mpGetPrimaryScreenGeometry();
    // The primary display's number (see platform::Monitor); -1 without a display.
    static int mpGetPrimaryScreenNumber();

    static QString mpGetInputDesktopName();
    static QString mpGetThreadDesktopName();
    static bool mpIsThreadOnInputDesktop();
    static bool mpSwitchToInputDesktop(QString &aError);
    // Never blocks: grabbing keyboard and pointer would also swallow the input injected for remote
    // control. Answers false.
    static bool mpBlockInput(bool aBlock);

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
