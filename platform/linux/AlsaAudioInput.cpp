#include "platform/linux/AlsaAudioInput.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace platform {

namespace {

// How long the reader waits for data before it looks at its stop flag again.
constexpr int kReadWaitMs = 100;

template <typename T, void (*Free)(T *)> struct AlsaFree
{
    void operator()(T *p) const { Free(p); }
};
using HwParams = std::unique_ptr<snd_pcm_hw_params_t, AlsaFree<snd_pcm_hw_params_t, snd_pcm_hw_params_free>>;
using PcmInfo = std::unique_ptr<snd_pcm_info_t, AlsaFree<snd_pcm_info_t, snd_pcm_info_free>>;
using CardInfo = std::unique_ptr<snd_ctl_card_info_t, AlsaFree<snd_ctl_card_info_t, snd_ctl_card_info_free>>;

struct CtlClose
{
    void operator()(snd_ctl_t *ctl) const { snd_ctl_close(ctl); }
};
using Ctl = std::unique_ptr<snd_ctl_t, CtlClose>;

Ctl openCard(int card)
{
    snd_ctl_t *ctl = nullptr;
    const QByteArray name = QStringLiteral("hw:%1").arg(card).toLatin1();
    if (snd_ctl_open(&ctl, name.constData(), 0) < 0)
        return nullptr;
    return Ctl(ctl);
}

QString cardId(snd_ctl_t *ctl)
{
    snd_ctl_card_info_t *raw = nullptr;
    if (snd_ctl_card_info_malloc(&raw) < 0)
        return QString();
    CardInfo info(raw);
    if (snd_ctl_card_info(ctl, info.get()) < 0)
        return QString();
    return QString::fromLatin1(snd_ctl_card_info_get_id(info.get()));
}

std::mutex factoryMutex;
AudioInputFactory installedFactory;

} // namespace

QString audioErrorText(int code)
{
    return QString::fromLocal8Bit(snd_strerror(code));
}

std::unique_ptr<AudioInput> createAudioInput()
{
    AudioInputFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex);
        factory = installedFactory;
    }
    if (factory)
        return factory();
    return std::make_unique<AlsaAudioInput>();
}

void setAudioInputFactory(AudioInputFactory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex);
    installedFactory = std::move(factory);
}

AlsaAudioInput::AlsaAudioInput(const QString &defaultPcmName) : mvDefaultPcmName(defaultPcmName)
{
}

AlsaAudioInput::~AlsaAudioInput()
{
    // The buffers' owner may already be gone: nothing is handed back from here.
    mfStopReader();
    if (mvPcm)
        snd_pcm_close(mvPcm);
}

std::vector<AlsaAudioInput::Device> AlsaAudioInput::mfEnumerate()
{
    std::vector<Device> devices;
    snd_pcm_info_t *raw = nullptr;
    if (snd_pcm_info_malloc(&raw) < 0)
        return devices;
    PcmInfo info(raw);
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        Ctl ctl = openCard(card);
        if (!ctl)
            continue;
        const QString id = cardId(ctl.get());
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl.get(), &device) == 0 && device >= 0) {
            snd_pcm_info_set_device(info.get(), static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(info.get(), 0);
            snd_pcm_info_set_stream(info.get(), SND_PCM_STREAM_CAPTURE);
            if (snd_ctl_pcm_info(ctl.get(), info.get()) < 0)
                continue;
            // The plug layer converts when the card cannot record our format itself.
            devices.push_back({QStringLiteral("plughw:CARD=%1,DEV=%2").arg(id).arg(device), id});
        }
    }
    return devices;
}

int AlsaAudioInput::deviceCount()
{
    return static_cast<int>(mfEnumerate().size());
}

QString AlsaAudioInput::deviceIdentity(int deviceId)
{
    const std::vector<Device> devices = mfEnumerate();
    if (deviceId < 1 || deviceId > static_cast<int>(devices.size()))
        return QString();
    return devices[static_cast<size_t>(deviceId - 1)].cardId;
}

int AlsaAudioInput::open(int deviceId, const AudioFormat &format, BufferDone done)
{
    if (mvPcm)
        return -EBUSY;
    if (format.bitsPerSample != 16 || format.channels < 1 || format.samplesPerSecond < 1 ||
        format.periodFrames < 1)
        return -EINVAL;
    QString name;
    if (deviceId == 0) {
        name = mvDefaultPcmName;
    } else {
        const std::vector<Device> devices = mfEnumerate();
        if (deviceId < 0 || deviceId > static_cast<int>(devices.size()))
            return -ENODEV;
        name = devices[static_cast<size_t>(deviceId - 1)].pcmName;
    }
    const QByteArray pcmName = name.toUtf8();
    int err = snd_pcm_open(&mvPcm, pcmName.constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        mvPcm = nullptr;
        return err;
    }
    mvFormat = format;
    mvFrameBytes = format.channels * format.bitsPerSample / 8;
    err = mfConfigure();
    if (err < 0) {
        snd_pcm_close(mvPcm);
        mvPcm = nullptr;
        return err;
    }
    mvDone = std::move(done);
    mvFailure = 0;
    return 0;
}

int AlsaAudioInput::mfConfigure()
{
    snd_pcm_hw_params_t *raw = nullptr;
    int err = snd_pcm_hw_params_malloc(&raw);
    if (err < 0)
        return err;
    HwParams hw(raw);
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(mvFormat.periodFrames);
    // Room for several periods, so a late reader does not overrun at once.
    snd_pcm_uframes_t bufferFrames = period * 8;
    int dir = 0;
    if ((err = snd_pcm_hw_params_any(mvPcm, hw.get())) < 0 ||
        (err = snd_pcm_hw_params_set_access(mvPcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(mvPcm, hw.get(), SND_PCM_FORMAT_S16_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(mvPcm, hw.get(), static_cast<unsigned>(mvFormat.channels))) <
            0 ||
        (err = snd_pcm_hw_params_set_rate(mvPcm, hw.get(), static_cast<unsigned>(mvFormat.samplesPerSecond),
                                          0)) < 0 ||
        (err = snd_pcm_hw_params_set_period_size_near(mvPcm, hw.get(), &period, &dir)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_size_near(mvPcm, hw.get(), &bufferFrames)) < 0 ||
        (err = snd_pcm_hw_params(mvPcm, hw.get())) < 0)
        return err;
    return 0;
}

QString AlsaAudioInput::identity()
{
    if (!mvPcm)
        return QString();
    snd_pcm_info_t *raw = nullptr;
    if (snd_pcm_info_malloc(&raw) < 0)
        return QString();
    PcmInfo info(raw);
    if (snd_pcm_info(mvPcm, info.get()) < 0)
        return QString();
    const int card = snd_pcm_info_get_card(info.get());
    if (card < 0)
        return QString();
    Ctl ctl = openCard(card);
    return ctl ? cardId(ctl.get()) : QString();
}

int AlsaAudioInput::prepareBuffer(AudioBuffer *buffer)
{
    if (!mvPcm)
        return -EBADFD;
    if (!buffer || !buffer->data || buffer->length < mvFrameBytes)
        return -EINVAL;
    return 0;
}

int AlsaAudioInput::addBuffer(AudioBuffer *buffer)
{
    if (!mvPcm)
        return -EBADFD;
    if (!buffer || !buffer->data || buffer->length < mvFrameBytes)
        return -EINVAL;
    std::lock_guard<std::mutex> lock(mvQueueMutex);
    if (mvFailure < 0)
        return mvFailure;
    buffer->bytesRecorded = 0;
    buffer->done.store(false, std::memory_order_release);
    mvQueue.push_back(buffer);
    mvQueueChanged.notify_one();
    return 0;
}

int AlsaAudioInput::start()
{
    if (!mvPcm)
        return -EBADFD;
    if (mvReader.joinable())
        return -EBUSY;
    const int err = snd_pcm_start(mvPcm);
    if (err < 0)
        return err;
    {
        std::lock_guard<std::mutex> lock(mvQueueMutex);
        mvStopReader = false;
    }
    mvReader = std::thread([this] { mfRead(); });
    return 0;
}

int AlsaAudioInput::reset()
{
    if (!mvPcm)
        return -EBADFD;
    mfStopReader();
    int err = 0;
    if (mvFailure == 0) {
        err = snd_pcm_drop(mvPcm);
        const int prepared = snd_pcm_prepare(mvPcm);
        if (err == 0)
            err = prepared;
    }
    std::deque<AudioBuffer *> queued;
    {
        std::lock_guard<std::mutex> lock(mvQueueMutex);
        queued.swap(mvQueue);
    }
    for (AudioBuffer *buffer : queued)
        mfComplete(buffer, buffer->bytesRecorded);
    return err;
}

int AlsaAudioInput::unprepareBuffer(AudioBuffer *buffer)
{
    if (!buffer)
        return -EINVAL;
    std::lock_guard<std::mutex> lock(mvQueueMutex);
    for (AudioBuffer *queued : mvQueue) {
        if (queued == buffer)
            return -EBUSY;
    }
    return 0;
}

int AlsaAudioInput::close()
{
    if (!mvPcm)
        return 0;
    {
        std::lock_guard<std::mutex> lock(mvQueueMutex);
        if (!mvQueue.empty())
            return -EBUSY;
    }
    mfStopReader();
    // ALSA releases the handle even when closing reports an error.
    const int err = snd_pcm_close(mvPcm);
    mvPcm = nullptr;
    mvFailure = 0;
    mvDone = nullptr;
    return err;
}

void AlsaAudioInput::mfStopReader()
{
    if (!mvReader.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mvQueueMutex);
        mvStopReader = true;
        mvQueueChanged.notify_all();
    }
    mvReader.join();
}

void AlsaAudioInput::mfRead()
{
    for (;;) {
        AudioBuffer *buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(mvQueueMutex);
            mvQueueChanged.wait(lock, [this] { return mvStopReader || !mvQueue.empty(); });
            if (mvStopReader)
                return;
            buffer = mvQueue.front();
        }
        const int result = mfFill(buffer);
        if (result > 0)
            return; // stopped: the partly filled buffer stays queued for reset
        {
            std::lock_guard<std::mutex> lock(mvQueueMutex);
            mvQueue.pop_front();
            if (result < 0)
                mvFailure = result;
        }
        mfComplete(buffer, buffer->bytesRecorded);
        if (result < 0)
            return;
    }
}

// 0 when the buffer is full, 1 when told to stop, a negative errno when the device failed.
int AlsaAudioInput::mfFill(AudioBuffer *buffer)
{
    const snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(buffer->length / mvFrameBytes);
    snd_pcm_uframes_t filled = 0;
    while (filled < frames) {
        {
            std::lock_guard<std::mutex> lock(mvQueueMutex);
            if (mvStopReader)
                return 1;
        }
        snd_pcm_sframes_t got = snd_pcm_readi(mvPcm, buffer->data + filled * mvFrameBytes, frames - filled);
        if (got >= 0) {
            filled += static_cast<snd_pcm_uframes_t>(got);
            buffer->bytesRecorded = static_cast<int>(filled) * mvFrameBytes;
            if (got == 0)
                snd_pcm_wait(mvPcm, kReadWaitMs);
            continue;
        }
        if (got == -EAGAIN) {
            snd_pcm_wait(mvPcm, kReadWaitMs);
            continue;
        }
        if (got == -EPIPE || got == -ESTRPIPE || got == -EINTR) {
            // An overrun loses samples but not the device.
            const int recovered = snd_pcm_recover(mvPcm, static_cast<int>(got), 1);
            if (recovered == 0) {
                snd_pcm_start(mvPcm);
                continue;
            }
            got = recovered;
        }
        return static_cast<int>(got);
    }
    return 0;
}

void AlsaAudioInput::mfComplete(AudioBuffer *buffer, int bytes)
{
    buffer->bytesRecorded = bytes;
    buffer->done.store(true, std::memory_order_release);
    if (mvDone)
        mvDone(buffer);
}

} // namespace platform
