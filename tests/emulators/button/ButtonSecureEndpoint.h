#pragma once

// The emulated Button's secure control channel end: splits the client's channel-1 bytes into secure
// frames, answers the authentication request through the ButtonSecureFace, decrypts payload frames
// into control bytes, and wraps the Button's control answers into payload frames. It records what
// arrived, so a test can show that nothing travelled in clear. Not thread-safe.

#include "ButtonSecureFace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace buttonemu {

class ButtonSecureEndpoint
{
public:
    explicit ButtonSecureEndpoint(ButtonSecureFace &face) : mFace(face) {}

    // Takes raw bytes from the client. Decrypted control bytes are appended to plain, frames for the
    // client (the authentication response) to reply.
    void takeFromClient(const std::string &bytes, std::string &plain, std::string &reply);
    // The Button's control bytes as payload frames of at most 4096 bytes; empty outside a session.
    std::string wrapForClient(const std::string &plain);

    // Every frame type received, in order (1 request, 3 shutdown, 4 payload, 5 error).
    const std::vector<int> &framesSeen() const { return mFramesSeen; }
    // Bytes that did not form a frame (control messages sent in clear would land here).
    const std::string &clearBytesSeen() const { return mClearBytes; }
    const std::vector<std::string> &errorTextsSeen() const { return mErrorTexts; }
    int payloadsRefused() const { return mPayloadsRefused; }

private:
    ButtonSecureFace &mFace;
    std::string mBuffer;
    std::vector<int> mFramesSeen;
    std::string mClearBytes;
    std::vector<std::string> mErrorTexts;
    int mPayloadsRefused = 0;
};

} // namespace buttonemu
