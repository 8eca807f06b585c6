#include "CGrabix.h"

#include "CGrabixCore.h"

CGrabix::CGrabix() : mvCore(new CGrabixCore)
{
}
CGrabix::~CGrabix() = default;

void CGrabix::SetTimestampProvider(GrabixTimestampProvider *provider)
{
    mvCore->SetTimestampProvider(provider);
}
void CGrabix::SetCursorMode(unsigned char mode)
{
    mvCore->SetCursorMode(mode);
}
void CGrabix::SetScreenCapture(int index)
{
    mvCore->SetScreenCapture(index);
}
void CGrabix::SetCaptureWindow(GrabixWindow window, int noPrintWindow)
{
    mvCore->SetCaptureWindow(window, noPrintWindow);
}
void CGrabix::SetRasterOp(std::uint32_t code)
{
    mvCore->SetRasterOp(code);
}
void CGrabix::SetRotation(unsigned int rotation)
{
    mvCore->SetRotation(rotation);
}
void CGrabix::GetWindowSize(int *width, int *height)
{
    mvCore->GetWindowSize(width, height);
}
void CGrabix::GetWindowBitCount(unsigned short *bits)
{
    mvCore->GetWindowBitCount(bits);
}
void CGrabix::SetMaxFPS(int rate)
{
    mvCore->SetMaxFPS(rate);
}
int CGrabix::SetMaxMouseFPS(int rate)
{
    return mvCore->SetMaxMouseFPS(rate);
}
void CGrabix::SetColorFormat(int code)
{
    mvCore->SetColorFormat(code);
}
void CGrabix::SetRectDist(int rows)
{
    mvCore->SetRectDist(rows);
}
void CGrabix::SetMaxFrameTime(int ms)
{
    mvCore->SetMaxFrameTime(ms);
}
void CGrabix::SetSourceSizeFromWindow(unsigned char on)
{
    mvCore->SetSourceSizeFromWindow(on);
}
void CGrabix::SetSwapSourceSize(unsigned char on)
{
    mvCore->SetSwapSourceSize(on);
}
int CGrabix::Open(GrabixFrameCallback callback, void *user, int width, int height)
{
    return mvCore->Open(callback, user, width, height);
}
void CGrabix::GetFrameBufSize(int *a, int *b)
{
    mvCore->GetFrameBufSize(a, b);
}
int CGrabix::WaitForFirstFrame()
{
    return mvCore->WaitForFirstFrame();
}
bool CGrabix::Start()
{
    return mvCore->Start();
}
void CGrabix::RefreshScreen()
{
    mvCore->RefreshScreen();
}
void CGrabix::Pause()
{
    mvCore->Pause();
}
void CGrabix::Resume()
{
    mvCore->Resume();
}
int CGrabix::GetState()
{
    return mvCore->GetState();
}
void CGrabix::SetCursorScale(double scale)
{
    mvCore->SetCursorScale(scale);
}
void CGrabix::NotifyCursorPosition(const int *position)
{
    mvCore->NotifyCursorPosition(position);
}
void CGrabix::Stop()
{
    mvCore->Stop();
}
void CGrabix::Close()
{
    mvCore->Close();
}
void CGrabix::SetBitCount(unsigned short bits)
{
    mvCore->SetBitCount(bits);
}
void CGrabix::SetRGB565(unsigned char on)
{
    mvCore->SetRGB565(on);
}
