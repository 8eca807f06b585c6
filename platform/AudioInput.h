#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// PCM format of a recording: interleaved little-endian samples.
struct AudioFormat
{
    int samplesPerSecond = 0;
    int channels = 0;
    int bitsPerSample = 0;
    // Frames the device delivers at a time; the recorder's buffers hold exactly one such period.
    int periodFrames = 0;
};

// One recording buffer. The caller owns the memory; between addBuffer and the completion
// callback it belongs to the input, which fills it. The input sets bytesRecorded and then done
// (release), so a caller that sees done (acquire) may read the bytes.
struct AudioBuffer
{
    char *data = nullptr;
    int length = 0;
    int bytesRecorded = 0;
    std::atomic<bool> done{false};
};

// A capture device in the manner the recorder expects: buffers are queued, filled in turn by the
// input's own thread and handed back one by one through the completion callback, which must only
// post (it runs on that thread). A buffer is never filled again until the caller queues it anew.
//
// Device ids: 0 is the default capture device, 1..deviceCount() the capture devices of the
// system's enumeration. Results are 0 on success or a negative errno; errorText() turns them into
// text. -ENODEV from addBuffer means the device is gone.
class AudioInput
{
public:
    using BufferDone = std::function<void(AudioBuffer *)>;

    virtual ~AudioInput() = default;

    virtual int deviceCount() = 0;
    // Identity that finds a device again after it was lost (its card id); empty when unknown.
    virtual QString deviceIdentity(int deviceId) = 0;

    virtual int open(int deviceId, const AudioFormat &format, BufferDone done) = 0;
    virtual bool isOpen() const = 0;
    // Identity of the open device.
    virtual QString identity() = 0;

    virtual int prepareBuffer(AudioBuffer *buffer) = 0;
    // Clears the buffer's done flag and queues it for filling.
    virtual int addBuffer(AudioBuffer *buffer) = 0;
    virtual int start() = 0;
    // Stops recording and hands back every queued buffer, marked done, through the callback.
    virtual int reset() = 0;
    virtual int unprepareBuffer(AudioBuffer *buffer) = 0;
    // Closing an input that is not open succeeds.
    virtual int close() = 0;
};

// The text of a result code.
QString audioErrorText(int code);

using AudioInputFactory = std::function<std::unique_ptr<AudioInput>()>;

// A new, closed input from the installed factory; without one, an ALSA input on "default".
std::unique_ptr<AudioInput> createAudioInput();
// Replaces the factory (an empty one restores ALSA). Tests use it to hand the recorder a fake or a
// PCM of their own.
void setAudioInputFactory(AudioInputFactory factory);

} // namespace platform
