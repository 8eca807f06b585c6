/*
 * Adapts a CGrabix screen grabber to the capture engine interface. Init sets the grabber up,
 * SetFrameCallback stores the receiver and the picture size, and Start opens the grabber with
 * these, so Start has to come last. From then on the grabber calls a static adapter, which turns
 * each image block into a QueuedFrame and passes it to the stored callback.
 */
#include "GrabixEngine.h"

#include "CGrabix.h"
#include "ICLoggerModel.h"
#include "TVKTimestampProvider.h"
#include "TimestampSync.h"

GrabixEngine::GrabixEngine() : mvEngine(std::make_unique<CGrabix>())
{
}

GrabixEngine::~GrabixEngine()
{
    // Ends a running capture while the grabber still exists, because its frames arrive with a
    // pointer to this object.
    Stop();
}

int GrabixEngine::Init(int screen, bool swapSize)
{
    mvEngine->SetRotation(0);
    mvEngine->SetRasterOp(GRABIX_SRCCOPY);
    mvEngine->SetRectDist(10000);
    mvEngine->SetScreenCapture(screen);
    mvEngine->SetCursorMode(1);
    mvEngine->SetMaxFPS(30);
    mvEngine->SetBitCount(4);
    mvEngine->SetSwapSourceSize(swapSize ? 1 : 0);
    return 0;
}

void GrabixEngine::SetCaptureMode(int type)
{
    // Types other than 2 and 3 leave the raster operation as it was.
    if (type == 2)
        mvEngine->SetRasterOp(GRABIX_SRCCOPY);
    else if (type == 3)
        mvEngine->SetRasterOp(GRABIX_SRCCOPY | GRABIX_CAPTUREBLT);
}

void GrabixEngine::SetFrameCallback(CaptureFrameCallback callback, void *context, int width, int height)
{
    // The size reaches the grabber through Open alone, so a running capture is ended here and the
    // caller has to call Start again.
    if (mvCapturing)
        Stop();
    mvCallback = callback;
    mvContext = context;
    mvEngine->GetWindowBitCount(&mvBitCount);
    mvWidth = width;
    mvHeight = height;
}

void GrabixEngine::Start()
{
    gfLog(gLogDebug,
          QStringLiteral("GrabixEngine: Starting capture engine %1 x %2...").arg(mvWidth).arg(mvHeight));
    mvEngine->Open(&GrabixEngine::mfFrameAdapter, this, mvWidth, mvHeight);
    mvEngine->Start();
    mvCapturing = true;
}

void GrabixEngine::Stop()
{
    // Keeps Close paired with an earlier Open and makes repeated calls harmless.
    if (!mvCapturing)
        return;
    gfLog(gLogDebug, QStringLiteral("GrabixEngine: Stopping capture engine ..."));
    mvEngine->Stop();
    mvEngine->Close();
    mvCapturing = false;
}

void GrabixEngine::GetWindowSize(int *width, int *height)
{
    // The result also lands in mvWidth and mvHeight, so a call between SetFrameCallback and Start
    // changes the size the grabber is opened with.
    mvEngine->GetWindowSize(&mvWidth, &mvHeight);
    *width = mvWidth;
    *height = mvHeight;
}

int GrabixEngine::GetBitCount()
{
    unsigned short bits = 0;
    mvEngine->GetWindowBitCount(&bits);
    return bits;
}

int GrabixEngine::mfFrameAdapter(const GrabixImageBlock *block, void *user, unsigned int)
{
    auto *self = static_cast<GrabixEngine *>(user);
    // Each atomic is read once into a local, so the value tested below is the value used even if
    // another thread replaces the member meanwhile.
    const CaptureFrameCallback callback = self ? self->mvCallback.load() : nullptr;
    void *context = self ? self->mvContext.load() : nullptr;
    // A null context counts as no receiver too; the frame is then dropped with 0.
    if (!callback || !context)
        return 0;
    TVKTimestampProvider *provider = self->mvProvider;
    QueuedFrame frame;
    frame.pixels = block->data;
    frame.bottomUp = block->reversed ? 1 : 0;
    frame.timestamp =
        provider ? provider->mpGetTimestamp() : TimestampSync::mpGetInstance()->mpGetTimestamp(true);
    frame.width = static_cast<std::uint32_t>(block->width);
    frame.height = static_cast<std::uint32_t>(block->height);
    // Four bytes per pixel: 1920 x 1080 gives 8294400.
    frame.byteSize = frame.width * frame.height * 4;
    return callback(&frame, context);
}
