// A receiver's bytes to the mirroring data connection: the first byte caps the size of each read
// (short reads), the rest is what the data client reads and handles, message by message, until the
// bytes run out or it refuses them. No record is sent, so no acknowledgement may count.
#include "DataClient.h"
#include "QlpMemoryChannel.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Nothing is captured: only the receiver's side runs.
class IdleCaptureEngine : public CaptureEngine
{
public:
    int Init(int, bool) override { return 0; }
    void SetCaptureMode(int) override {}
    void SetFrameCallback(CaptureFrameCallback, void *, int, int) override {}
    void Start() override {}
    void Stop() override {}
    void GetWindowSize(int *width, int *height) override
    {
        *width = 640;
        *height = 480;
    }
    int GetBitCount() override { return 32; }
    void SetTimestampProvider(TVKTimestampProvider *) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QlpMemoryChannel channel;
    channel.setMaxChunk(data[0] % 16);
    channel.Open();
    channel.feed(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    channel.endInput();
    DataClient client(std::make_unique<IdleCaptureEngine>());
    client.SetIOChannel(&channel);
    while (client.ReceiveOne() > 0) {
        if (client.AcknowledgedSerial() > client.SentSerial())
            __builtin_trap();
    }
    return 0;
}
