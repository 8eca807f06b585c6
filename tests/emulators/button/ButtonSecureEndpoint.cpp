/*
 * Splits the client's byte stream into frames and sorts them by type, leaving requests, decryption
 * and session state to mFace. takeFromClient() keeps incomplete frames in mBuffer between calls
 * and appends decrypted data and replies to its output strings. wrapForClient() goes the other way
 * and needs an established session.
 */
#include "ButtonSecureEndpoint.h"

namespace buttonemu {

namespace {

// The size of the whole frame at the front, 0 while incomplete, -1 when the bytes are no frame.
long frameSize(const std::string &b)
{
    if (b.empty())
        return 0;
    if (uint8_t(b[0]) != 0xF0)
        return -1;
    if (b.size() < 4)
        return 0;
    const int type = uint8_t(b[1]);
    const size_t s = (uint8_t(b[2]) << 8) | uint8_t(b[3]);
    if (type < 1 || type > 5 || s < 4)
        return -1;
    if (type >= 4)
        return b.size() >= s ? long(s) : 0;
    if (b.size() <= s)
        return 0;
    // Types 1 to 3 have a tail after s bytes: one length byte and that many more. With s 10 and
    // b[10] 5, the frame has 16 bytes.
    const size_t whole = s + 1 + uint8_t(b[s]);
    return b.size() >= whole ? long(whole) : 0;
}

} // namespace

void ButtonSecureEndpoint::takeFromClient(const std::string &bytes, std::string &plain, std::string &reply)
{
    mBuffer += bytes;
    for (;;) {
        const long size = frameSize(mBuffer);
        if (size == 0)
            return;
        if (size < 0) {
            // The whole buffer counts as clear bytes, including anything that follows the first
            // wrong byte.
            mClearBytes += mBuffer;
            mBuffer.clear();
            return;
        }
        const std::string frame = mBuffer.substr(0, size_t(size));
        mBuffer.erase(0, size_t(size));
        const int type = uint8_t(frame[1]);
        // Recorded for every type; type 2 has no further effect.
        mFramesSeen.push_back(type);
        if (type == 1) {
            std::string response;
            if (mFace.answerRequest(frame, response) == ButtonSecureFace::Check::Accepted)
                reply += response;
            else
                reply += ButtonSecureFace::errorFrame("Authentication Failed!");
        } else if (type == 3) {
            mFace.endSession();
        } else if (type == 4) {
            std::string piece;
            if (mFace.decrypt(frame, piece))
                plain += piece;
            else
                ++mPayloadsRefused;
        } else if (type == 5) {
            mErrorTexts.push_back(frame.substr(4));
        }
    }
}

std::string ButtonSecureEndpoint::wrapForClient(const std::string &plain)
{
    std::string frames;
    // Without a session the result is empty and plain is not kept.
    if (!mFace.established())
        return frames;
    // 10000 bytes become pieces of 4076, 4076 and 1848, each encrypted as its own frame.
    for (size_t at = 0; at < plain.size(); at += 4076)
        frames += mFace.encrypt(plain.substr(at, 4076));
    return frames;
}

} // namespace buttonemu
