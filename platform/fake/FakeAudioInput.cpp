/*
 * Plays scripted audio into capture buffers without real hardware. Pushed items wait in a shared
 * script and added buffers in their input's queue; once an input is started, the two are paired
 * first to first, whichever side arrived earlier. The shared device object holds the script, the
 * error settings, the call log and the one mutex that also guards the inputs' state. An input goes
 * through open, addBuffer and start in any sensible interleaving of the last two, then reset
 * before close.
 */
#include "platform/fake/FakeAudioInput.h"

#include <QThread>

#include <cerrno>
#include <cstring>

namespace platform {

// The single empty entry is index 0, which deviceCount leaves out: the count is 0, yet open(0)
// succeeds.
FakeAudioDevices::FakeAudioDevices() : mvIdentities{QString()}
{
}
FakeAudioDevices::~FakeAudioDevices() = default;

void FakeAudioDevices::setDevices(const QStringList &identities)
{
    std::lock_guard<std::mutex> lock(mvMutex);
    mvIdentities = identities;
}

// A negative deviceId makes the error apply to whichever device is opened.
void FakeAudioDevices::setOpenError(int code, int deviceId)
{
    std::lock_guard<std::mutex> lock(mvMutex);
    mvOpenError = code;
    mvOpenErrorDevice = deviceId;
}

void FakeAudioDevices::setPrepareError(int code)
{
    std::lock_guard<std::mutex> lock(mvMutex);
    mvPrepareError = code;
}

void FakeAudioDevices::setStartError(int code)
{
    std::lock_guard<std::mutex> lock(mvMutex);
    mvStartError = code;
}

// With times 2, two closes fail and the third succeeds; a negative count never runs down, so
// closing keeps failing.
void FakeAudioDevices::setCloseFailures(int code, int times)
{
    std::lock_guard<std::mutex> lock(mvMutex);
    mvCloseError = code;
    mvCloseFailures = times;
}

void FakeAudioDevices::push(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(mvMutex);
    mvScript.push_back({bytes, false});
    mfFill();
}

void FakeAudioDevices::pushLoss()
{
    std::lock_guard<std::mutex> lock(mvMutex);
    mvScript.push_back({QByteArray(), true});
    mfFill();
}

QStringList FakeAudioDevices::calls() const
{
    std::lock_guard<std::mutex> lock(mvMutex);
    return mvCalls;
}

// Counts the started input's queue only; buffers added before start do not show here.
int FakeAudioDevices::buffersQueued() const
{
    std::lock_guard<std::mutex> lock(mvMutex);
    return mvStarted ? static_cast<int>(mvStarted->mvQueue.size()) : 0;
}

QThread *FakeAudioDevices::lastResetThread() const
{
    std::lock_guard<std::mutex> lock(mvMutex);
    return mvLastResetThread;
}

void FakeAudioDevices::mfLog(const QString &call)
{
    mvCalls << call;
}

// Called with the mutex held. The completion callback only posts, so it may run under the lock.
void FakeAudioDevices::mfFill()
{
    FakeAudioInput *input = mvStarted;
    while (input && !input->mvLost && !input->mvQueue.empty() && !mvScript.empty()) {
        AudioBuffer *buffer = input->mvQueue.front();
        input->mvQueue.pop_front();
        const Item item = mvScript.front();
        mvScript.pop_front();
        // One item fills one buffer: 1000 bytes against a length of 640 deliver 640, and the other
        // 360 are dropped.
        const int bytes = std::min(item.bytes.size(), buffer->length);
        if (bytes > 0)
            std::memcpy(buffer->data, item.bytes.constData(), static_cast<size_t>(bytes));
        buffer->bytesRecorded = bytes;
        // Set before the completion, this also ends the loop: the loss uses up one buffer with 0
        // bytes, and the rest stay queued until reset.
        if (item.loss)
            input->mvLost = true;
        FakeAudioInput::mfComplete(buffer, input->mvDone);
    }
}

// Under the lock, so that a push from another thread cannot be filling this input while it goes
// away.
FakeAudioInput::~FakeAudioInput()
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    if (mvDevices->mvStarted == this)
        mvDevices->mvStarted = nullptr;
}

// The lambda keeps the bare pointer, so devices must outlive the factory and the inputs it makes.
AudioInputFactory FakeAudioInput::factory(FakeAudioDevices *devices)
{
    return [devices] { return std::make_unique<FakeAudioInput>(devices); };
}

void FakeAudioInput::mfComplete(AudioBuffer *buffer, const BufferDone &done)
{
    // The release store comes after the data and byte count are written, so a thread that reads
    // done with acquire sees both.
    buffer->done.store(true, std::memory_order_release);
    if (done)
        done(buffer);
}

int FakeAudioInput::deviceCount()
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    return std::max(0, static_cast<int>(mvDevices->mvIdentities.size()) - 1);
}

QString FakeAudioInput::deviceIdentity(int deviceId)
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    return mvDevices->mvIdentities.value(deviceId);
}

int FakeAudioInput::open(int deviceId, const AudioFormat &, BufferDone done)
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    mvDevices->mfLog(QStringLiteral("open %1").arg(deviceId));
    if (mvOpen)
        return -EBUSY;
    // Checked ahead of the id's range, so a set error also answers for a device that does not
    // exist.
    if (mvDevices->mvOpenError != 0 &&
        (mvDevices->mvOpenErrorDevice < 0 || mvDevices->mvOpenErrorDevice == deviceId))
        return mvDevices->mvOpenError;
    if (deviceId < 0 || deviceId >= mvDevices->mvIdentities.size())
        return -ENODEV;
    mvOpen = true;
    mvLost = false;
    mvDeviceId = deviceId;
    mvDone = std::move(done);
    return 0;
}

bool FakeAudioInput::isOpen() const
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    return mvOpen;
}

QString FakeAudioInput::identity()
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    return mvOpen ? mvDevices->mvIdentities.value(mvDeviceId) : QString();
}

int FakeAudioInput::prepareBuffer(AudioBuffer *buffer)
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    if (!mvOpen)
        return -EBADFD;
    if (!buffer || !buffer->data)
        return -EINVAL;
    return mvDevices->mvPrepareError;
}

int FakeAudioInput::addBuffer(AudioBuffer *buffer)
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    if (!mvOpen)
        return -EBADFD;
    // A lost input refuses buffers until it is closed and opened again, which clears the flag.
    if (mvLost)
        return -ENODEV;
    if (!buffer || !buffer->data)
        return -EINVAL;
    // Cleared before queueing, because mfFill may complete the buffer before this call returns.
    buffer->bytesRecorded = 0;
    buffer->done.store(false, std::memory_order_release);
    mvQueue.push_back(buffer);
    mvDevices->mfFill();
    return 0;
}

int FakeAudioInput::start()
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    mvDevices->mfLog(QStringLiteral("start"));
    if (!mvOpen)
        return -EBADFD;
    if (mvDevices->mvStartError != 0)
        return mvDevices->mvStartError;
    // Only one input is fed at a time; starting a second takes the script over from the first.
    mvDevices->mvStarted = this;
    mvDevices->mfFill();
    return 0;
}

int FakeAudioInput::reset()
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    mvDevices->mfLog(QStringLiteral("reset"));
    mvDevices->mvLastResetThread = QThread::currentThread();
    if (!mvOpen)
        return -EBADFD;
    if (mvDevices->mvStarted == this)
        mvDevices->mvStarted = nullptr;
    // Buffers handed back here carry 0 bytes, as addBuffer left them; unplayed script items remain
    // for the next start.
    while (!mvQueue.empty()) {
        AudioBuffer *buffer = mvQueue.front();
        mvQueue.pop_front();
        mfComplete(buffer, mvDone);
    }
    return 0;
}

int FakeAudioInput::unprepareBuffer(AudioBuffer *buffer)
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    for (AudioBuffer *queued : mvQueue) {
        if (queued == buffer)
            return -EBUSY;
    }
    return 0;
}

int FakeAudioInput::close()
{
    std::lock_guard<std::mutex> lock(mvDevices->mvMutex);
    mvDevices->mfLog(QStringLiteral("close"));
    if (!mvOpen)
        return 0;
    // Tested before the scripted failures, so a close refused for queued buffers uses none of them
    // up.
    if (!mvQueue.empty())
        return -EBUSY;
    if (mvDevices->mvCloseFailures != 0) {
        if (mvDevices->mvCloseFailures > 0)
            --mvDevices->mvCloseFailures;
        return mvDevices->mvCloseError;
    }
    if (mvDevices->mvStarted == this)
        mvDevices->mvStarted = nullptr;
    mvOpen = false;
    mvDone = nullptr;
    return 0;
}

} // namespace platform
