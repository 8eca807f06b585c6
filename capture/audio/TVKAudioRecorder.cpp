/*
 * Turns the buffers an audio input fills into packets and keeps them circulating. mpStart hands
 * all buffers to the input; each completion is posted to the recorder's own thread, where
 * mpOnAudioBufferCallback emits the bytes and gives the buffer back. The mutex guards the device,
 * the buffers and mvRecording, and being recursive it lets the public methods call one another. A
 * buffer's done flag tells whether its bytes may be read. Stopping clears mvRecording first, so
 * completions still pending are sent but their buffers are not queued again.
 */
#include "TVKAudioRecorder.h"

#include "ICLoggerModel.h"
#include "TVKTimestampProvider.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

namespace {

// Each buffer lasts a thirtieth of a second, so all of them together hold about one second of
// sound.
constexpr int kBufferCount = 30;
constexpr int kStatisticsPeriodMs = 60000;
constexpr int kRawPcm = 1;
// Stopping gives the device this many 50 ms checks per buffer to hand back what it holds.
constexpr int kDrainChecks = 20;
// 20 checks of 50 ms allow one second for a buffer that fills in about 33 ms.
constexpr int kDrainCheckMs = 50;
// A device that will not close is given up after this many attempts, 100 ms apart.
constexpr int kCloseAttempts = 10;
constexpr int kCloseRetryMs = 100;

// The template argument named at the call fixes the field width: a quint32 stamp of 1 appended as
// quint64 gives seven zero bytes and then 1.
template <typename T> void appendBigEndian(QByteArray &out, T value)
{
    uchar bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), static_cast<int>(sizeof(T)));
}

} // namespace

TVKAudioRecorder::TVKAudioRecorder(TVKTimestampProxy *provider, Clock clock)
    : mvInput(platform::createAudioInput()), mvTimestampProvider(provider), mvClock(std::move(clock))
{
    if (!mvClock) {
        // Shared ownership keeps the stopwatch alive as long as any copy of the clock function.
        auto stopwatch = std::make_shared<QElapsedTimer>();
        stopwatch->start();
        mvClock = [stopwatch] { return stopwatch->elapsed(); };
    }
    mvStatisticsStart = mvClock();
    mfSetFormat();
}

TVKAudioRecorder::~TVKAudioRecorder()
{
    {
        TVKMutexLocker lock(&mvMutex);
        mpStop();
        if (mvDeviceId != -1) {
            mfCloseDevice(true);
            mvDeviceId = -1;
        }
        // The input's thread may post completions until the input is gone.
        mvInput.reset();
    }
    // Freed after the input, which was given raw pointers into this memory.
    mfFreeBuffers();
}

// Derives the sizes from the sample format: 2 channels of 16 bits make 4 bytes per frame, 22050
// frames make 88200 bytes per second, and a period is 88200 / 30 / 4 = 735 frames. Existing
// buffers go first because their size depends on these values.
void TVKAudioRecorder::mfSetFormat()
{
    mfFreeBuffers();
    mvBlockAlign = mvChannels * mvBitsPerSample / 8;
    mvAverageBytesPerSecond = mvSamplesPerSecond * mvBlockAlign;
    mvFormat.samplesPerSecond = mvSamplesPerSecond;
    mvFormat.channels = mvChannels;
    mvFormat.bitsPerSample = mvBitsPerSample;
    mvFormat.periodFrames = mvAverageBytesPerSecond / kBufferCount / mvBlockAlign;
}

void TVKAudioRecorder::mfCreateBuffers()
{
    mvBufferCount = kBufferCount;
    // Dividing and multiplying by the frame size rounds down to whole frames: 88200 / 30 is
    // already 2940, but at 8000 Hz 1066 bytes would become 1064.
    mvBufferSize = mvAverageBytesPerSecond / kBufferCount / mvBlockAlign * mvBlockAlign;
    gfLog(gLogDebug, QStringLiteral("-> Creating %1 buffers of %2 bytes (%3 secs per buffer).")
                         .arg(mvBufferCount)
                         .arg(mvBufferSize)
                         .arg(QString::number(static_cast<double>(mvBufferSize) / mvAverageBytesPerSecond)));
    for (int i = 0; i < mvBufferCount; ++i) {
        mvBufferData.push_back(QByteArray(mvBufferSize, '\0'));
        auto buffer = std::make_unique<platform::AudioBuffer>();
        // The pointer survives growth of mvBufferData, because moving a QByteArray keeps its heap
        // block.
        buffer->data = mvBufferData.back().data();
        buffer->length = mvBufferSize;
        mvBuffers.push_back(std::move(buffer));
    }
}

// The input must hold none of the buffers by now, since it works on their raw addresses.
void TVKAudioRecorder::mfFreeBuffers()
{
    mvBuffers.clear();
    mvBufferData.clear();
    mvBufferCount = 0;
    mvBufferSize = 0;
}

bool TVKAudioRecorder::mfIsDeviceOpen() const
{
    return mvInput && mvInput->isOpen();
}

void TVKAudioRecorder::mpSetDevice(int deviceId)
{
    TVKMutexLocker lock(&mvMutex);
    if (deviceId == mvDeviceId) {
        // Selecting the current device again does nothing while it is open, but retries the open
        // when it is closed.
        if (!mfIsDeviceOpen())
            mfOpenDevice();
        return;
    }
    // Read before the close, which clears mvRecording. The old id also has to stay in place until
    // then, because mfCloseDevice does nothing for -1.
    const bool wasRecording = mvRecording;
    mfCloseDevice(true);
    mvDeviceId = deviceId;
    if (deviceId < 0)
        return;
    mfOpenDevice();
    mvSavedSourceLines = mfReadSourceLines();
    mvRecordingSourceLines = mvSavedSourceLines;
    // If the new device did not open, mpStart falls back to device 0.
    if (wasRecording)
        mpStart(nullptr);
}

void TVKAudioRecorder::mfOpenDevice()
{
    if (mvDeviceId < 0)
        return;
    // Queued, so that the input's thread does not wait for the recorder mutex, which mfStop holds
    // while it waits for buffers.
    const int code = mvInput->open(mvDeviceId, mvFormat, [this](platform::AudioBuffer *buffer) {
        QMetaObject::invokeMethod(this, "mpOnAudioBufferCallback", Qt::QueuedConnection,
                                  Q_ARG(void *, buffer));
    });
    if (code != 0) {
        gfLog(gLogError, QStringLiteral("Error while opening recording device (%1): %2.")
                             .arg(code)
                             .arg(platform::audioErrorText(code)));
        return;
    }
    mvDeviceIdentity = mvInput->identity();
    emit sgIsValidRecordingDeviceChanged(true);
}

void TVKAudioRecorder::mfCloseDevice(bool drain)
{
    if (mvDeviceId == -1 || !mfIsDeviceOpen())
        return;
    mfStop(drain);
    for (int attempt = 1;; ++attempt) {
        const int code = mvInput->close();
        if (code == 0)
            break;
        gfLog(gLogError, QStringLiteral("Error while closing recording device (%1): %2.")
                             .arg(code)
                             .arg(platform::audioErrorText(code)));
        // The last attempt leaves without a pause, so ten failures cost nine pauses, 900 ms.
        if (attempt == kCloseAttempts) {
            gfLog(
                4,
                QStringLiteral("Giving up closing recording device after %1 attempts.").arg(kCloseAttempts));
            // A fresh input replaces the one that will not close, so that a later open has
            // something to work with.
            mvInput = platform::createAudioInput();
            break;
        }
        QThread::msleep(kCloseRetryMs);
    }
    emit sgIsValidRecordingDeviceChanged(false);
}

// Selecting recording lines is the sound system's business on this platform: there is nothing to
// read, and so the lines applied for recording are the ones found.
QList<TVKAudioSourceLine> TVKAudioRecorder::mfReadSourceLines()
{
    return {};
}

void TVKAudioRecorder::mfApplySourceLines(const QList<TVKAudioSourceLine> &)
{
}

bool TVKAudioRecorder::mpStart(QString *errorText)
{
    TVKMutexLocker lock(&mvMutex);
    if (mvRecording)
        return true;
    // A selected device that is closed is not retried here unless it is device 0; the selection
    // changes to the default.
    if (!mfIsDeviceOpen())
        mpSetDevice(0);
    if (!mfIsDeviceOpen()) {
        if (errorText)
            *errorText = QStringLiteral("Recording device is not open.");
        return false;
    }
    mvRecording = true;
    if (mvBuffers.empty())
        mfCreateBuffers();
    mfApplySourceLines(mvRecordingSourceLines);
    mvStatisticsStart = mvClock();
    mvRecordedBytes = 0;

    int prepared = 0;
    auto fail = [&](const QString &format, int code) {
        if (errorText)
            *errorText = format.arg(platform::audioErrorText(code));
        mfAbortStart(prepared);
        return false;
    };
    for (const auto &buffer : mvBuffers) {
        int code = mvInput->prepareBuffer(buffer.get());
        if (code != 0)
            return fail(tr("Error in waveInPrepareHeader: %1\n"), code);
        // Counted between the two calls, so mfAbortStart unprepares exactly what was prepared: if
        // the third buffer fails in prepareBuffer the count is 2, if it fails in addBuffer it is
        // 3.
        ++prepared;
        code = mvInput->addBuffer(buffer.get());
        if (code != 0)
            return fail(tr("Error in waveInAddBuffer: %1\n"), code);
    }
    const int code = mvInput->start();
    if (code != 0)
        return fail(tr("Error in waveInStart: %1\n"), code);
    return true;
}

// A start that failed leaves nothing behind: no buffer with the device, none left to hand back,
// and the recorder not recording, so that the next start tries again.
void TVKAudioRecorder::mfAbortStart(int preparedBuffers)
{
    mvInput->reset();
    for (int i = 0; i < preparedBuffers; ++i)
        mvInput->unprepareBuffer(mvBuffers[static_cast<size_t>(i)].get());
    // With the flags cleared, a completion already posted fails the done check in
    // mpOnAudioBufferCallback and sends nothing.
    for (const auto &buffer : mvBuffers)
        buffer->done.store(false, std::memory_order_release);
    mvRecording = false;
}

void TVKAudioRecorder::mpStop()
{
    mfStop(true);
}

void TVKAudioRecorder::mfStop(bool drain)
{
    TVKMutexLocker lock(&mvMutex);
    if (!mvRecording)
        return;
    // Cleared before the wait and the reset, so a completion handled later does not give its
    // buffer back to the device.
    mvRecording = false;
    if (!mfIsDeviceOpen())
        return;
    if (drain)
        mfWaitForBuffers();
    int code = mvInput->reset();
    if (code != 0)
        gfLog(gLogError, QStringLiteral("Error in waveInReset: %1.").arg(platform::audioErrorText(code)));
    for (const auto &buffer : mvBuffers) {
        code = mvInput->unprepareBuffer(buffer.get());
        if (code != 0)
            gfLog(gLogError,
                  QStringLiteral("Error in waveInUnprepareHeader: %1.").arg(platform::audioErrorText(code)));
    }
    mfApplySourceLines(mvSavedSourceLines);
}

// Buffers fill one after the other, so once one does not come back in time the device has stopped
// and the rest will not either.
void TVKAudioRecorder::mfWaitForBuffers()
{
    // The caller holds the mutex, so no completion is handled and no buffer is given back
    // meanwhile; the buffers fill up and stay done. That takes up to about a second on a running
    // device, and a stalled one costs a single buffer's second instead of thirty.
    for (const auto &buffer : mvBuffers) {
        for (int check = 0; check < kDrainChecks && !buffer->done.load(std::memory_order_acquire); ++check)
            QThread::msleep(kDrainCheckMs);
        if (!buffer->done.load(std::memory_order_acquire))
            return;
    }
}

bool TVKAudioRecorder::mpIsRecording()
{
    TVKMutexLocker lock(&mvMutex);
    return mvRecording;
}

void TVKAudioRecorder::mpWaitUntilIdle()
{
    // Getting the lock is all the work; it is released on return, so another call may begin right
    // afterwards.
    TVKMutexLocker lock(&mvMutex);
}

void TVKAudioRecorder::mpSendHeaders()
{
    TVKMutexLocker lock(&mvMutex);
    // An empty range counts as silent, so this packet is 20 bytes: 16 of header and a frame count
    // of 0.
    if (mvRecording)
        emit sgAudioDataAvailable(mfBuildPacket(nullptr, 0));
}

void TVKAudioRecorder::mpOnAudioBufferCallback(void *apHeader)
{
    TVKMutexLocker lock(&mvMutex);
    auto *buffer = static_cast<platform::AudioBuffer *>(apHeader);
    // The address is only compared until it is known to be ours, because a queued completion can
    // outlive its buffer.
    const bool ours = std::any_of(mvBuffers.begin(), mvBuffers.end(),
                                  [buffer](const auto &owned) { return owned.get() == buffer; });
    // A completion posted before a restart may arrive once the buffer is with the device again;
    // its bytes are not ours to read then.
    if (!buffer || !ours || !buffer->done.load(std::memory_order_acquire))
        return;
    // The clamp keeps the read inside the buffer whatever count the input reported.
    const int count = std::clamp(buffer->bytesRecorded, 0, buffer->length);
    mfCountForStatistics(count);
    emit sgAudioDataAvailable(mfBuildPacket(buffer->data, count));

    if (!mvRecording) {
        // Consumed: a second completion for the same bytes must not send them again.
        buffer->done.store(false, std::memory_order_release);
        return;
    }
    // The packet holds its own copy of the bytes by now, so the device may overwrite the buffer.
    const int code = mvInput->addBuffer(buffer);
    if (code == -ENODEV)
        mfRecoverLostDevice();
    else if (code != 0)
        gfLog(gLogError, QStringLiteral("Error in waveInAddBuffer: %1.").arg(platform::audioErrorText(code)));
}

void TVKAudioRecorder::mfCountForStatistics(int bytes)
{
    mvRecordedBytes += bytes;
    const qint64 elapsed = mvClock() - mvStatisticsStart;
    if (elapsed < kStatisticsPeriodMs)
        return;
    // Bytes per second: 5292000 bytes in 60000 ms give 88200. The period is checked only when a
    // buffer arrives, so the measured time is used instead of the nominal one.
    const auto actual = static_cast<unsigned int>(mvRecordedBytes / (static_cast<double>(elapsed) / 1000.0));
    emit sgAudioRecorderStatistics(actual, static_cast<unsigned int>(mvAverageBytesPerSecond));
    mvRecordedBytes = 0;
    mvStatisticsStart = mvClock();
}

QByteArray TVKAudioRecorder::mfBuildPacket(const char *bytes, int count) const
{
    const bool silent = std::all_of(bytes, bytes + count, [](char byte) { return byte == 0; });
    QByteArray packet;
    // The 16 are 1 + 8 + 4 + 1 + 1 header bytes and the silence marker.
    packet.reserve(16 + (silent ? 4 : count));
    packet.append(static_cast<char>(kRawPcm));
    const quint32 stamp = mvTimestampProvider ? mvTimestampProvider->mpGetTimestamp() : 0;
    appendBigEndian<quint64>(packet, stamp);
    appendBigEndian<quint32>(packet, static_cast<quint32>(mvSamplesPerSecond));
    packet.append(static_cast<char>(mvChannels));
    packet.append(static_cast<char>(mvBitsPerSample));
    if (silent) {
        packet.append(static_cast<char>(0xFF));
        const qint64 frameBytes = mvBitsPerSample / 8 * mvChannels;
        // A silent buffer of 2940 bytes gives 2940 * 1000 / 4 = 735000. The product is taken in 64
        // bits because an int would overflow above 2147483 bytes.
        appendBigEndian<quint32>(packet, static_cast<quint32>(qint64(count) * 1000 / frameBytes));
    } else {
        packet.append('\0');
        packet.append(bytes, count);
    }
    return packet;
}

// The device is gone: find it again by its identity after it comes back, else take the default,
// and go on recording there.
void TVKAudioRecorder::mfRecoverLostDevice()
{
    const QString identity = mvDeviceIdentity;
    const int lostDevice = mvDeviceId;
    // No drain, as a lost device hands nothing back. Closing an open device also clears
    // mvRecording, which is why recording is started explicitly below.
    mfCloseDevice(false);
    int next = 0;
    // Device numbers may have shifted, so the identity decides: a device lost as 3 and listed
    // again as 2 is found at 2. Device 0 is simply taken again.
    if (lostDevice > 0 && !identity.isEmpty()) {
        const int count = mvInput->deviceCount();
        for (int id = 1; id <= count; ++id) {
            if (mvInput->deviceIdentity(id) == identity) {
                next = id;
                break;
            }
        }
    }
    // When the number is unchanged, mpSetDevice just reopens the closed device.
    mpSetDevice(next);
    QString error;
    if (!mpStart(&error))
        gfLog(gLogWarn,
              QStringLiteral("Recording did not resume after the device was lost: %1").arg(error.trimmed()));
}
