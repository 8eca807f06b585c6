/*
 * Runs a mirroring session over two connections: the command connection logs in and negotiates
 * layout and frame buffer, while the data connection carries the coded frames. Login comes first,
 * because it reads the capabilities and the key that later steps use. Starting then settles
 * layout, codec and frame buffer with the receiver before it configures and starts the data
 * client. The recursive session lock guards this shared state; starting and stopping merely try
 * for it and report a busy session. Failures of either connection are copied into this object's
 * own error record.
 */
#include "PrismletClient.h"

#include "ICLoggerModel.h"
#include "Json.h"
#include "TVKDesktop.h"

#include <QSize>
#include <QVariantMap>

#include <chrono>
#include <cstring>

namespace {

void pzx(const QString &line)
{
    gfLog(gLogDebug, QStringLiteral(">>> PZX <<< ") + line);
}

} // namespace

// ---- construction

PrismletClient::PrismletClient()
    : mvCmd(std::make_unique<CmdClientAdapter>(this)), mvData(std::make_unique<DataClientAdapter>(this))
{
    mvCap.bpp = 16;
    mvDesktop = TVKDesktop::mpGetDesktopConfig();
    mvScreen = mvDesktop.capturedId;
}

PrismletClient::PrismletClient(std::unique_ptr<CaptureEngine> engine)
    : mvCmd(std::make_unique<CmdClientAdapter>(this)),
      mvData(std::make_unique<DataClientAdapter>(this, std::move(engine)))
{
    mvCap.bpp = 16;
    mvDesktop = TVKDesktop::mpGetDesktopConfig();
    mvScreen = mvDesktop.capturedId;
}

PrismletClient::~PrismletClient()
{
    // The connections' threads call back into this object and into each other: end all of them
    // before either connection goes.
    mvClosing = true;
    // With mvClosing set, disconnects and ticks that still arrive skip the session's handlers and
    // so start no logout, reconnect or restart during teardown.
    mvCmd->Shutdown();
    mvData->Shutdown();
    mvCmd.reset();
    mvData.reset();
}

CmdClientAdapter::~CmdClientAdapter()
{
    // The threads must end before this derived part is destroyed, since they call its overrides.
    // After the session's own Shutdown this is a second call.
    Shutdown();
}

void CmdClientAdapter::Shutdown()
{
    StopThreads();
}

DataClientAdapter::~DataClientAdapter()
{
    Shutdown();
}

void DataClientAdapter::Shutdown()
{
    // The encoding thread sends through the connection, so it ends before the connection's threads
    // do.
    StopEncoding();
    StopThreads();
}

// ---- error records

int PrismletClient::mfRecord(int code)
{
    VX_SET_ERROR(this, code, L"", L"");
    return code;
}

int PrismletClient::mfCopy(VXErrorHandler &from)
{
    // The result is whatever the connection last recorded, which may also be 0 or a positive code.
    CopyError(from);
    return GetErrorCode();
}

bool PrismletClient::mfPending()
{
    return mvCmd->IsPending() || mvData->IsPending();
}

void PrismletClient::mfStopPlayKeepingError(uint8_t code, bool force)
{
    // The stop request records a result of its own; saving around it keeps the error that led to
    // the stop.
    mvCmd->SaveError();
    mvCmd->StopPlayImage(code, force);
    mvCmd->RestoreError();
}

// ---- login and logout

int PrismletClient::mpLogin(const PrismletLoginParams &params)
{
    pzx(QStringLiteral("mpLogin, status is %1").arg(mpGetStatus()));
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    // While a call is pending nothing is started: -1 without a connection, 0 with one.
    if (mfPending())
        return mfRecord(mpGetStatus() == 200 ? -1 : 0);
    // An existing login is left as it is, and the last recorded code is returned.
    if (mpGetStatus() != 200)
        return GetErrorCode();

    mvCmdChannel = params.channel;
    mvCmd->SetIOChannel(params.channel);
    if (mvCmd->OpenConnect(false) < 0)
        return mfCopy(*mvCmd);
    // Fills mvAnnounce, from which the login code is derived below, so it has to come before the
    // login.
    if (mvCmd->ConnectToDeviceThruIP(&mvAnnounce) < 0) {
        mvCmd->CloseConnect();
        return mfCopy(*mvCmd);
    }
    const std::string code = CmdClient::LoginCodeFor(mvAnnounce, params.loginCode ? params.loginCode : "");
    const char *name = params.userName ? params.userName : "";
    const int answer = mvCmd->IsLoginExSupported() ? mvCmd->LoginEx(name, code.c_str(), 0, 0, 0, 0)
                                                   : mvCmd->Login(name, code.c_str());
    pzx(QStringLiteral("Login answered %1").arg(answer));
    // The login answer is just logged; reading the capabilities decides whether this call
    // succeeds.
    if (mvCmd->GetDeviceCap(&mvCap) < 0)
        return mfCopy(*mvCmd);
    // Kept for the SenderId packets, which tie the data connection to this command connection.
    mvCmd->GetKey(mvKey);
    pzx(QStringLiteral("Current base unit capabilities are %1 x %2, %3 bpp")
            .arg(mvCap.w)
            .arg(mvCap.h)
            .arg(mvCap.bpp));
    pzx(QStringLiteral("Initial base unit capabilities are %1 x %2, %3 bpp")
            .arg(mvCap.iw)
            .arg(mvCap.ih)
            .arg(mvCap.iabpp));
    return mfRecord(0);
}

int PrismletClient::mpExtendedLogin(IOChannel *dataChannel)
{
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    mvDataChannel = dataChannel;
    mvData->SetIOChannel(dataChannel);
    if (mvData->OpenConnect(true) < 0) {
        mfStopPlayKeepingError(0x80, false);
        return mfCopy(*mvData);
    }
    pzx(QStringLiteral("Extended login using primary key <%1> ...").arg(QStringLiteral("xxxx")));
    mvData->SendSenderId(mvKey);
    // Leaves the connection open without streaming, so that mpStart can use it instead of opening
    // another.
    mvData->StopEncoding();
    return mfRecord(0);
}

void PrismletClient::mpLogout()
{
    pzx(QStringLiteral("mpLogout, status is %1").arg(mpGetStatus()));
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    if (mfPending())
        return;
    mvCmd->CloseConnect();
    mvData->CloseConnect();
}

// ---- status and settings

int PrismletClient::mpGetStatus()
{
    // Without the command connection the session counts as disconnected, whatever the data
    // connection reports. Otherwise a data status such as 1 or 2 wins, and 0 or 200 falls back to
    // the play state: data 2 with play state 1 gives 2.
    if (!mvCmd->IsConnected())
        return 200;
    const int data = mvData->GetStatus();
    if (data != 200 && data != 0)
        return data;
    return mvCmd->GetPlayState();
}

int PrismletClient::mpGetDevAnnounce(uint8_t announce[128])
{
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    std::memcpy(announce, mvAnnounce.bytes, sizeof mvAnnounce.bytes);
    return 0;
}

int PrismletClient::mpGetResolution(int *width, int *height)
{
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    if (mpGetStatus() == 200)
        return mfRecord(-6528306);
    // Where the frame buffer can be set, the current size may be the result of an earlier setup,
    // so the initial size is reported.
    const bool initial = mvCmd->IsFrameBufferSetupSupported();
    *width = initial ? mvCap.iw : mvCap.w;
    *height = initial ? mvCap.ih : mvCap.h;
    return 0;
}

void PrismletClient::mpSetTimestampProvider(TVKTimestampProvider *provider)
{
    pzx(QStringLiteral("Setting timestamp provider ..."));
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    // Reaches the data client at the next mpStart; a running stream keeps its present provider.
    mvProvider = provider;
}

void PrismletClient::mpSetCaptureEngine(int type)
{
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    if (type == mvCaptureEngineType)
        return;
    pzx(QStringLiteral("Setting capture engine to %1").arg(type));
    mvCaptureEngineType = type;
    // A running stream is stopped before the engine changes. Start(false) leaves the serials
    // alone, because the same connection goes on.
    if (mpGetStatus() == 1) {
        pzx(QStringLiteral("Stopping and restarting capturing and encoding ..."));
        mvData->StopEncoding();
        mvData->SetCaptureEngineType(type);
        mvData->Start(false);
    } else {
        mvData->SetCaptureEngineType(type);
    }
}

void PrismletClient::mpForwardMessage(const QByteArray &message)
{
    // A lock of its own lets messages be queued while a start or stop holds the session lock.
    // mfAliveTick sends them, at most one per tick.
    std::lock_guard<std::mutex> guard(mvForwardLock);
    mvForwardQueue.append(message);
}

int PrismletClient::mpPause()
{
    pzx(QStringLiteral("mpPause"));
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    if (mfPending())
        return GetErrorCode();
    const int status = mpGetStatus();
    if (status == 200)
        return mfRecord(-6528306);
    // Just a running stream is paused; a stopped or already paused session returns 0.
    if (status == 1) {
        mvData->Pause();
        return mfCopy(*mvData);
    }
    return mfRecord(0);
}

// ---- start and stop

QSize PrismletClient::mfDesktopSize() const
{
    // Without a captured path the size is -1 x -1, which Configure refuses when it has to aim the
    // frame.
    const TVKDesktopPath *path = mvDesktop.capturedPath();
    return path ? path->geometry.size() : QSize();
}

int PrismletClient::mpStart(IOChannel *dataChannel, uint8_t layout)
{
    pzx(QStringLiteral("mpStart (%1)").arg(layout));
    // A session busy on another thread gives -6527007 instead of blocking. The lock is recursive,
    // so a receiver callback or the tick may hold it already.
    std::unique_lock<std::recursive_mutex> lock(mvSessionLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        pzx(QStringLiteral("mpStart -> NOK, could not get lock ..."));
        return mfRecord(-6527007);
    }
    if (mfPending()) {
        pzx(QStringLiteral("mpStart -> NOK, function pending ..."));
        return 0;
    }
    if (mvCmd->GetDeviceCap(&mvCap) < 0)
        return mfCopy(*mvCmd);
    if (mpGetStatus() == 200)
        return mfRecord(-6528306);

    const bool jpeg = mvCap.HasCodec(4);
    const bool h264 = mvCap.HasCodec(7);
    pzx(QStringLiteral("Base support JPEG: %1").arg(jpeg));
    pzx(QStringLiteral("Base support H264: %1").arg(h264));
    // H.264 needs both receiver support and bit 0x80 in the layout: 0x80 gives codec 7, layout 2
    // gives codec 4. If neither branch applies, the previous codec stays.
    auto chooseCodec = [&](uint8_t forLayout) {
        if (h264 && (forLayout & 0x80))
            mvCodec = 7;
        else if (jpeg)
            mvCodec = 4;
    };
    chooseCodec(layout);

    const TVKDesktopConfig desktop = TVKDesktop::mpGetDesktopConfig();
    if (desktop != mvDesktop) {
        pzx(QStringLiteral("Desktop (target) changed, resetting data client ..."));
        mvDesktop = desktop;
        // Configure does nothing while the data client is configured, so without this the frame
        // would stay aimed for the old desktop.
        mvData->Clear();
        mvScreen = desktop.capturedId;
    }

    int assigned;
    if (mvCmd->IsStartPlayAckImageSupported()) {
        assigned = mvCmd->StartPlayAckImage(layout);
        pzx(QStringLiteral("StartPlayAckImage returned %1").arg(assigned));
    } else {
        assigned = mvCmd->StartPlayImage(layout);
        pzx(QStringLiteral("StartPlayImage returned %1").arg(assigned));
    }
    // The receiver may assign another layout than the one requested, and mvLayout follows the
    // receiver. Values below 1 are not taken as layouts; the error code below decides about them.
    // The signal is sent for assigned values from 5 up.
    if (assigned != mvLayout && assigned >= 1) {
        pzx(QStringLiteral("Layout config requested: %1 -> assigned: %2").arg(layout).arg(assigned));
        mvLayout = uint8_t(assigned);
        if (assigned >= 5)
            emit sgLayoutConfigChanged();
    }
    // A negative code is a failure, 0 means the receiver did not start playback, and a positive
    // code lets the start go on.
    const int commandCode = mvCmd->GetErrorCode();
    if (commandCode < 0) {
        if (commandCode == -6528101)
            mfStopPlayKeepingError(mvLayout, true);
        return mfCopy(*mvCmd);
    }
    if (commandCode == 0)
        return mfRecord(-6528302);

    // The first choice rested on the requested layout. If 0x80 was requested but 2 assigned, a
    // receiver with both codecs moves from 7 to 4. This must precede the frame buffer setup, which
    // passes the codec on.
    const int previousCodec = mvCodec;
    chooseCodec(mvLayout);
    pzx(QStringLiteral("Re-evaluating codec for layout config: %1 -> %2")
            .arg(previousCodec)
            .arg(mvCodec.load()));
    if (mvCmd->IsPreBufSupported())
        mvCmd->SetPreBufTime(mvPreBufTime, true, true);

    // Configure changes fields that the encoding thread uses, so that thread has to be stopped
    // first.
    mvData->StopEncoding();
    bool applied = false;
    if (mfSetupFrameBuffer(mvLayout, &applied) < 0) {
        mfStopPlayKeepingError(0x80, false);
        return GetErrorCode();
    }

    bool started = true;
    // An open data connection, for instance from mpExtendedLogin, is kept and dataChannel is then
    // not used. A new one sends its SenderId here, before Start can produce frames.
    if (mvData->GetStatus() == 200) {
        mvDataChannel = dataChannel;
        mvData->SetIOChannel(dataChannel);
        started = mvData->OpenConnect(true) >= 0;
        if (started && mvCmd->IsSenderIdExpected())
            mvData->SendSenderId(mvKey);
    }
    if (started) {
        if (mvProvider)
            mvData->SetTimestampProvider(mvProvider);
        mvData->SetCaptureEngineType(mvCaptureEngineType);
        const TVKDesktopPath *path = mvDesktop.capturedPath();
        const bool rotated = path && (path->rotation == 90 || path->rotation == 270);
        const QSize desktopSize = mfDesktopSize();
        gfLog(gLogDebug, QStringLiteral("Setting parameters on DataClient to %1 x %2, %3 bpp")
                             .arg(mvCap.w)
                             .arg(mvCap.h)
                             .arg(mvCap.bpp));
        // The desktop size is the source and mvCap.w x mvCap.h the target. The target was read
        // again after the frame buffer setup, so it describes the buffer now in use.
        const int configured = mvData->Configure(
            mvScreen, desktopSize.width(), desktopSize.height(), mvCap.w, mvCap.h, mvCap.bpp, mvLayout,
            mvCodec, mvFrameBufferBpp == 32 ? 1 : 0, 1, 0, 0, rotated ? 1 : 0); // no overscan in this program
        // Start is not tried when Configure fails.
        started = configured == 0 && mvData->Start(true) == 0;
    }
    if (!started)
        mfStopPlayKeepingError(0x80, false);
    // The data client's record becomes the result; the stop request above went through the command
    // connection and did not touch it.
    CopyError(*mvData);
    return GetErrorCode();
}

int PrismletClient::mfSetupFrameBuffer(uint8_t layout, bool *applied)
{
    std::lock_guard<std::recursive_mutex> lock(mvSessionLock);
    // Without setup support the receiver keeps its frame buffer, and this counts as success.
    if (mfPending() || !mvCmd->IsFrameBufferSetupSupported())
        return mfRecord(0);
    // A depth of 16 is split by pixel format into 16 for 565 and 15 otherwise; depths other than
    // 16 and 32 pass unchanged.
    uint8_t depth = mvCap.bpp;
    if (depth == 16)
        depth = mvCap.Is565() ? 16 : 15;
    else if (depth == 32)
        depth = 24; // 32-bit frame buffers are not allowed
    uint8_t colourSpace = (mvCodec == 4 || mvCodec == 7) ? 2 : 1;
    const QSize desktop = mfDesktopSize();

    if (layout == 0x80) {
        pzx(QStringLiteral("Client resolution %1 x %2 ...").arg(desktop.width()).arg(desktop.height()));
        pzx(QStringLiteral("Base unit resolution %1 x %2 ...").arg(mvCap.iw).arg(mvCap.ih));
        // One side that is too large is enough. With a 1920 x 1080 receiver, a 1280 x 800 desktop
        // gets a buffer of its own size, while 2560 x 1440 or 1280 x 1200 gets 1920 x 1080.
        const bool downscale = mvCap.iw < desktop.width() || mvCap.ih < desktop.height();
        uint16_t width = uint16_t(downscale ? mvCap.iw : desktop.width());
        uint16_t height = uint16_t(downscale ? mvCap.ih : desktop.height());
        pzx(QStringLiteral(" -> Frame buffer set to %1 x %2 ...").arg(width).arg(height));
        pzx(downscale ? QStringLiteral(" -> Client side downscaling ...")
                      : QStringLiteral(" -> Base unit upscaling ..."));
        if (mvCmd->SetFrameBuffer(&width, &height, &depth, &colourSpace, false, uint8_t(mvCodec.load()),
                                  uint16_t(desktop.width()), uint16_t(desktop.height()), 0) != 0)
            return mfRecord(-6528302);
        // The setup may have changed the current size and depth, and mpStart passes both to
        // Configure.
        mvCmd->GetDeviceCap(&mvCap);
        if (mvCmd->IsAcceptedBppValid())
            mvFrameBufferBpp = mvCap.abpp;
        return mfRecord(0);
    }

    // Other layouts ask for the receiver's initial size. SetFrameBuffer takes pointers, so the
    // values are stored back in case it adjusted them.
    uint16_t width = mvCap.iw;
    uint16_t height = mvCap.ih;
    if (mvCmd->SetFrameBuffer(&width, &height, &depth, &colourSpace, false, uint8_t(mvCodec.load()),
                              uint16_t(desktop.width()), uint16_t(desktop.height()), 0) != 0)
        return mfRecord(-6528302);
    mvCap.iw = width;
    mvCap.ih = height;
    mvCmd->GetDeviceCap(&mvCap);
    if (mvCmd->IsAcceptedBppValid())
        mvFrameBufferBpp = mvCap.abpp;
    *applied = true;
    return mfCopy(*mvCmd);
}

int PrismletClient::mpStop()
{
    pzx(QStringLiteral("mpStop"));
    std::unique_lock<std::recursive_mutex> lock(mvSessionLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        pzx(QStringLiteral("mpStop -> NOK, could not get lock ..."));
        return mfRecord(-6527007);
    }
    if (mfPending()) {
        pzx(QStringLiteral("mpStop -> NOK, function pending ..."));
        return 0;
    }
    // Encoding ends before the receiver is asked to stop, so no new frames are coded for a
    // playback that is ending.
    mvData->StopEncoding();
    const int status = mpGetStatus();
    if (status != 1 && status != 2)
        return mfRecord(0);
    const int answer = mvCmd->StopPlayImage(0x80, false);
    if (answer < 0)
        return mfCopy(*mvCmd);
    // An answer of 0 means the stop was not carried out and becomes -6528303; positive answers are
    // passed on.
    return mfRecord(answer == 0 ? -6528303 : answer);
}

// ---- receiver commands and connection events

int CmdClientAdapter::OnStartPlayImage(uint8_t layout)
{
    pzx(QStringLiteral("Callback OnStartPlayImage ... "));
    // If another thread holds the session, the receiver's request is refused with -1. Otherwise
    // the lock stays held through mpStart, which takes it again on the same thread.
    std::unique_lock<std::recursive_mutex> lock(mvSession->mvSessionLock, std::try_to_lock);
    if (!lock.owns_lock())
        return -1;
    CmdClient::OnStartPlayImage(layout);
    // Reuses the channel stored by the last mpExtendedLogin or mpStart, since the receiver's
    // request brings none.
    mvSession->mpStart(mvSession->mvDataChannel, layout);
    emit mvSession->sgReceiverPlaybackStarted();
    return layout;
}

int CmdClientAdapter::OnStopPlayImage(uint8_t code)
{
    pzx(QStringLiteral("Callback OnStopPlayImage ... "));
    std::unique_lock<std::recursive_mutex> lock(mvSession->mvSessionLock, std::try_to_lock);
    if (!lock.owns_lock())
        return -1;
    // The base class handles the command first, so mpStop then works with the play state it
    // leaves.
    CmdClient::OnStopPlayImage(code);
    mvSession->mpStop();
    emit mvSession->sgReceiverPlaybackStopped();
    return 1;
}

int CmdClientAdapter::OnForwardMessage(uint32_t, uint32_t, const std::string &data, std::string &)
{
    mvSession->mfHandleForwardedCommand(data);
    return 0;
}

void PrismletClient::mfHandleForwardedCommand(const std::string &text)
{
    bool ok = false;
    // JSON that is not an object gives an empty map, so the name is empty and the last branch logs
    // it. Missing values reach the signals as empty strings.
    const QVariantMap command = gfJsonParse(QString::fromUtf8(text.data(), int(text.size())), ok).toMap();
    const QString name = command.value(QStringLiteral("command")).toString();
    if (name == QLatin1String("getVersionNumbers")) {
        emit sgSoftwareVersionsChanged(command.value(QStringLiteral("baseunit")).toString(),
                                       command.value(QStringLiteral("client")).toString(),
                                       command.value(QStringLiteral("button")).toString());
    } else if (name == QLatin1String("projectorStatus")) {
        emit sgProjectorStatusChanged(command.value(QStringLiteral("status")).toString());
    } else {
        gfLog(gLogDebug,
              QStringLiteral("OnForwardMessage - Received unknown command from client: %1").arg(name));
    }
}

void CmdClientAdapter::OnDisconnected()
{
    if (mvSession->mvClosing)
        CmdClient::OnDisconnected();
    else
        mvSession->mfCommandDisconnected();
}

void PrismletClient::mfCommandDisconnected()
{
    // Shared with the data connection's handler, so two losses at about the same time are handled
    // in turn. A handler that finds status 200 has nothing left to end.
    std::lock_guard<std::mutex> guard(mvDisconnectLock);
    if (mpGetStatus() == 200)
        return;
    mvCmd->BaseOnDisconnected();
    // mpLogout closes both connections and may replace the recorded error; saving it keeps the
    // reason for the loss, which is then copied to the session.
    mvCmd->SaveError();
    mpLogout();
    mvCmd->RestoreError();
    CopyError(*mvCmd);
}

void CmdClientAdapter::OnAliveTick()
{
    if (!mvSession->mvClosing)
        mvSession->mfAliveTick();
}

void PrismletClient::mfAliveTick()
{
    bool queued;
    {
        // Released before the session lock is tried and taken again inside it, so this thread does
        // not hold the queue while it tries for the session.
        std::lock_guard<std::mutex> guard(mvForwardLock);
        queued = !mvForwardQueue.isEmpty();
    }
    if (!mvCmd->IsPending() && queued) {
        std::unique_lock<std::recursive_mutex> lock(mvSessionLock, std::try_to_lock);
        if (lock.owns_lock()) {
            std::lock_guard<std::mutex> guard(mvForwardLock);
            // Messages left over from a lost connection are dropped and not sent to the next one.
            if (!mvCmd->IsConnected()) {
                mvForwardQueue.clear();
            } else {
                const QByteArray &oldest = mvForwardQueue.first();
                // A message leaves the queue after a successful send; otherwise it stays first and
                // is tried again at a later tick, which keeps the order.
                if (mvCmd->ForwardMessage(0, uint32_t(oldest.size()), oldest.constData(), nullptr, true) == 0)
                    mvForwardQueue.removeFirst();
            }
        }
    }

    // From here on the tick restarts a running stream. It needs a pre-buffer time, no pending
    // call, and either layout 0x80 or a receiver that can restart in any layout.
    if (mvPreBufTime == 0 || !(mvLayout == 0x80 || mvCmd->IsRestartInAnyLayoutSupported()) ||
        mpGetStatus() != 1 || mfPending())
        return;
    std::unique_lock<std::recursive_mutex> lock(mvSessionLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Holding the command lock as well keeps other threads' commands from slipping in between the
    // stop and the new start. If either lock is busy, the restart waits for a later tick.
    std::unique_lock<std::recursive_mutex> commandLock(mvCmd->CommandLock(), std::try_to_lock);
    if (!commandLock.owns_lock())
        return;
    // A pause halts the data client without a stop request to the receiver; mpStop also ends the
    // playback there.
    if (mvCmd->IsPauseForRestartSupported())
        mpPause();
    else
        mpStop();
    mpStart(mvDataChannel, mvLayout);
}

void DataClientAdapter::OnDisconnected()
{
    if (mvSession->mvClosing)
        DataClient::OnDisconnected();
    else
        mvSession->mfDataDisconnected();
}

void PrismletClient::mfDataDisconnected()
{
    // If the channel still counts as connected, one reconnect is tried, and on success the session
    // is not stopped. The error is saved first because the attempt may replace it.
    if (mvData->IsConnected()) {
        mvData->SaveError();
        // The SenderId goes out before any frame record of the new connection.
        if (mvData->ReConnectWithSenderId(mvCmd->IsSenderIdExpected() ? mvKey : nullptr) >= 0) {
            pzx(QStringLiteral("Data connection reconnected"));
            return;
        }
    }
    mvData->BaseOnDisconnected();
    std::lock_guard<std::mutex> guard(mvDisconnectLock);
    if (mpGetStatus() == 200)
        return;
    // mpStop records its own result in the session, so the data connection's error is copied
    // afterwards to remain as the reported cause.
    mpStop();
    mvData->RestoreError();
    CopyError(*mvData);
}
