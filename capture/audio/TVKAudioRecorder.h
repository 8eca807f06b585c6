#pragma once

#include "TVKMutex.h"
#include "platform/AudioInput.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TVKTimestampProxy;

// One source line of the recording mixer.
struct TVKAudioSourceLine
{
    QString mvName;
    bool mvSelected = true;
    int mvKind = 2; // 0 microphone, 1 PC speaker, 2 any other
};

// Records 16-bit stereo PCM at 22050 Hz from the selected capture device in buffers of a thirtieth
// of a second and emits each buffer as an audio packet (sgAudioDataAvailable):
//
//   1 byte encoding (1: raw PCM), 8 bytes time stamp (big-endian; only the low 32 bits are
//   carried), 4 bytes samples per second, 1 byte channels, 1 byte bits per sample,
//   then for a buffer of nothing but zero bytes 0xFF and its frame count times 1000 as a
//   big-endian quint32, else 0 and the recorded bytes.
//
// The object lives in the audio grabber's thread, where the device's completions arrive as queued
// calls. mpStart, mpStop, mpIsRecording, mpWaitUntilIdle and mpSendHeaders may also be called from
// other threads: every operation takes the recursive recorder mutex.
class TVKAudioRecorder : public QObject
{
    Q_OBJECT
public:
    // A stopwatch in milliseconds for the data-rate statistics; the default is a monotonic clock.
    using Clock = std::function<qint64()>;

    // The provider (not owned) stamps the packets. Opens nothing.
    explicit TVKAudioRecorder(TVKTimestampProxy *provider, Clock clock = Clock());
    ~TVKAudioRecorder() override;

    // Selects a device (-1: none; 0: the default one; 1..: the capture devices) and opens it;
    // a recording in progress moves to the new device.
    void mpSetDevice(int deviceId);
    // Starts recording, opening the default device when none is open. On failure the error text
    // (when given) says why and nothing records.
    bool mpStart(QString *errorText);
    void mpStop();
    bool mpIsRecording();
    // Returns once no other call is inside the recorder.
    void mpWaitUntilIdle();
    // While recording, emits the stream's headers at once as a packet without sound (the silent form
    // for 0 frames), so that a new listener has them before the next buffer is full. Like
    // mpWaitUntilIdle it returns once no other call is inside the recorder.
    void mpSendHeaders();

signals:
    void sgIsValidRecordingDeviceChanged(bool aIsValid);
    void sgAudioDataAvailable(QByteArray aByteArray);
    void sgAudioRecorderStatistics(unsigned int aActualSampleRate, unsigned int aExpectedSampleRate);

private slots:
    void mpOnAudioBufferCallback(void *apHeader);

private:
    void mfSetFormat();
    void mfCreateBuffers();
    void mfFreeBuffers();
    bool mfIsDeviceOpen() const;
    void mfOpenDevice();
    void mfCloseDevice(bool drain);
    QList<TVKAudioSourceLine> mfReadSourceLines();
    void mfApplySourceLines(const QList<TVKAudioSourceLine> &lines);
    void mfAbortStart(int preparedBuffers);
    void mfStop(bool drain);
    void mfWaitForBuffers();
    void mfCountForStatistics(int bytes);
    QByteArray mfBuildPacket(const char *bytes, int count) const;
    void mfRecoverLostDevice();

    std::unique_ptr<platform::AudioInput> mvInput;
    QString mvDeviceIdentity;
    platform::AudioFormat mvFormat;
    int mvBlockAlign = 0;
    int mvAverageBytesPerSecond = 0;
    std::vector<std::unique_ptr<platform::AudioBuffer>> mvBuffers;
    std::vector<QByteArray> mvBufferData;
    int mvBufferCount = 0;
    int mvBufferSize = 0;
    QList<TVKAudioSourceLine> mvSavedSourceLines;
    QList<TVKAudioSourceLine> mvRecordingSourceLines;
    TVKMutex mvMutex;
    TVKTimestampProxy *mvTimestampProvider;
    int mvDeviceId = -1;
    bool mvRecording = false;
    int mvSamplesPerSecond = 22050;
    int mvChannels = 2;
    int mvBitsPerSample = 16;
    Clock mvClock;
    qint64 mvStatisticsStart = 0;
    int mvRecordedBytes = 0;
};
