#pragma once

#include "platform/AudioInput.h"

#include <QByteArray>
#include <QStringList>

#include <deque>
#include <mutex>

class QThread;

namespace platform {

class FakeAudioInput;

// The scripted sound system behind any number of FakeAudioInput objects: which devices exist,
// which calls fail, and what the device records. A started input fills its queued buffers in
// turn with the scripted chunks, at once when both are there, from whichever thread supplied the
// last of them; without a chunk a queued buffer waits, as on a device that has not yet recorded.
// Every member may be used from any thread.
class FakeAudioDevices
{
public:
    FakeAudioDevices();
    ~FakeAudioDevices();

    // Identities of the devices: entry 0 is the default device, entries 1.. the enumeration.
    void setDevices(const QStringList &identities);
    // Result codes the next calls answer (0: success). Opening fails only for the given device,
    // or for every device with -1.
    void setOpenError(int code, int deviceId = -1);
    void setPrepareError(int code);
    void setStartError(int code);
    // Closing fails with the code this many times (-1: always) before it succeeds.
    void setCloseFailures(int code, int times);

    // The device records these bytes into the next queued buffer (at most its length).
    void push(const QByteArray &bytes);
    // The next queued buffer comes back empty and the device is gone: addBuffer answers -ENODEV.
    void pushLoss();

    // Calls in order: "open N", "start", "reset", "close" (also when closing fails).
    QStringList calls() const;
    int buffersQueued() const;
    QThread *lastResetThread() const;

private:
    friend class FakeAudioInput;
    struct Item
    {
        QByteArray bytes;
        bool loss = false;
    };
    void mfFill();
    void mfLog(const QString &call);

    mutable std::mutex mvMutex;
    QStringList mvIdentities;
    int mvOpenError = 0;
    int mvOpenErrorDevice = -1;
    int mvPrepareError = 0;
    int mvStartError = 0;
    int mvCloseError = 0;
    int mvCloseFailures = 0;
    std::deque<Item> mvScript;
    QStringList mvCalls;
    QThread *mvLastResetThread = nullptr;
    FakeAudioInput *mvStarted = nullptr;
};

// A recording device handle on a FakeAudioDevices, which must outlive it.
class FakeAudioInput : public AudioInput
{
public:
    explicit FakeAudioInput(FakeAudioDevices *devices) : mvDevices(devices) {}
    ~FakeAudioInput() override;

    int deviceCount() override;
    QString deviceIdentity(int deviceId) override;
    int open(int deviceId, const AudioFormat &format, BufferDone done) override;
    bool isOpen() const override;
    QString identity() override;
    int prepareBuffer(AudioBuffer *buffer) override;
    int addBuffer(AudioBuffer *buffer) override;
    int start() override;
    int reset() override;
    int unprepareBuffer(AudioBuffer *buffer) override;
    int close() override;

    // A factory for setAudioInputFactory that makes inputs on the devices.
    static AudioInputFactory factory(FakeAudioDevices *devices);

private:
    friend class FakeAudioDevices;
    static void mfComplete(AudioBuffer *buffer, const BufferDone &done);

    FakeAudioDevices *mvDevices;
    // Guarded by the devices' mutex.
    bool mvOpen = false;
    bool mvLost = false;
    int mvDeviceId = -1;
    BufferDone mvDone;
    std::deque<AudioBuffer *> mvQueue;
};

} // namespace platform
