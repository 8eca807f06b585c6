#pragma once

#include "platform/AudioInput.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace platform {

// Records through an ALSA capture PCM. Device 0 opens the PCM named at construction ("default"
// unless a caller brings its own), devices 1 and up the capture devices of the sound cards.
//
// The PCM is opened non-blocking; a reader thread fills the queued buffers in turn, waiting for
// data in short slices so that reset and close stop it promptly. An overrun is recovered in place;
// a read that finds the device gone ends the reader, and the next addBuffer answers -ENODEV.
class AlsaAudioInput : public AudioInput
{
public:
    explicit AlsaAudioInput(const QString &defaultPcmName = QStringLiteral("default"));
    ~AlsaAudioInput() override;

    int deviceCount() override;
    QString deviceIdentity(int deviceId) override;

    int open(int deviceId, const AudioFormat &format, BufferDone done) override;
    bool isOpen() const override { return mvPcm != nullptr; }
    QString identity() override;

    int prepareBuffer(AudioBuffer *buffer) override;
    int addBuffer(AudioBuffer *buffer) override;
    int start() override;
    int reset() override;
    int unprepareBuffer(AudioBuffer *buffer) override;
    int close() override;

private:
    struct Device
    {
        QString pcmName;
        QString cardId;
    };
    static std::vector<Device> mfEnumerate();
    int mfConfigure();
    void mfStopReader();
    void mfRead();
    int mfFill(AudioBuffer *buffer);
    void mfComplete(AudioBuffer *buffer, int bytes);

    QString mvDefaultPcmName;
    snd_pcm_t *mvPcm = nullptr;
    AudioFormat mvFormat;
    BufferDone mvDone;
    int mvFrameBytes = 0;

    std::mutex mvQueueMutex;
    std::condition_variable mvQueueChanged;
    std::deque<AudioBuffer *> mvQueue;
    bool mvStopReader = false;
    // Set by the reader when a read failed for good: -ENODEV when the device is gone.
    int mvFailure = 0;
    std::thread mvReader;
};

} // namespace platform
