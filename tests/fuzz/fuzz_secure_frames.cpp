// One input, as the Button would send it, through every reader of secure control frames.
#include "secureCommunicationCtrl.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static secureCommunicationCtrl channel("/nonexistent/root.pem", "/nonexistent/identity");
    // The cap comes before the narrowing to int, so a huge size cannot turn negative; 0x100000
    // bytes are read as 0xFFFFF.
    const int length = size > 0xFFFFF ? 0xFFFFF : int(size);
    int frameLength = 0;
    const int type = secureCommunicationCtrl::ClassifyMessage(data, length, &frameLength);
    // A recognised frame must lie within the input: for 10 bytes, a reported length of 0 or 11
    // traps.
    if (type != MT_INVALID && type != MT_INSUFFICIENT_BYTES && (frameLength <= 0 || frameLength > length))
        __builtin_trap();
    channel.ProcessAuthenticationResponse(data, length);
    // The extra byte keeps the buffer non-empty even when the length is 0.
    std::vector<unsigned char> output(size_t(length) + 1);
    int outputLength = 0;
    channel.DecryptMessage(data, length, output.data(), int(output.size()), &outputLength);
    char text[64];
    channel.ReadErrorMessage(data, length, text, int(sizeof text));
    channel.ProcessShutdown(data, length);
    return 0;
}
