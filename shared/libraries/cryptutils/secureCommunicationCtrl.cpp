/*
 * Builds and reads the frames of a two-party protocol: signed authentication frames that carry a
 * new elliptic curve key, AES-256-GCM payload frames, signed shutdown frames and plain error
 * frames. StartAuthentication makes the own key and writes it into a signed request;
 * ProcessAuthenticationResponse checks the answer against the root certificate and derives the
 * session key that EncryptMessage and DecryptMessage need. These two advance one counter each, so
 * frames must be decrypted in the order they were encrypted. mStateFlags records how far the
 * exchange got; ClassifyMessage tells a reader which frame it has and how long it is.
 */
#include "secureCommunicationCtrl.h"

#include "CipherLibrary.h"
#include "Signer.h"
#include "Verifier.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

using namespace cryptutils;

const char *const secureCommunicationCtrl::kDefaultRootCertificatePath =
    "/usr/kavro/data/cert/LumicasterRootCert.cert";
const char *const secureCommunicationCtrl::kDefaultPrivateCertificateFolder = "/usr/kavro/data/eeprom/";

namespace {

const unsigned char kVersion = 0xF0;
const int kHeaderSize = 4;
const int kTagSize = 16;
// Room for an uncompressed point, which is 0x04 and two coordinates. The largest curves in
// kCurves, sect571k1 and sect571r1, need 1 + 2 * 72 = 145 octets.
const int kMaxPublicKeyOctets = 511;

struct CurveEntry
{
    int id;
    int nid;
};

// Pairs the callers' curve ids with OpenSSL's NIDs. Ids 19 and 23 have no entry, so they convert
// to 0 and are refused. No entry may use 0 itself, because both conversions answer it for
// "unknown".
const CurveEntry kCurves[] = {
    {1, NID_sect163k1},  {2, NID_sect163r1},  {3, NID_sect163r2},  {4, NID_sect193r1},  {5, NID_sect193r2},
    {6, NID_sect233k1},  {7, NID_sect233r1},  {8, NID_sect239k1},  {9, NID_sect283k1},  {10, NID_sect283r1},
    {11, NID_sect409k1}, {12, NID_sect409r1}, {13, NID_sect571k1}, {14, NID_sect571r1}, {15, NID_secp160k1},
    {16, NID_secp160r1}, {17, NID_secp160r2}, {18, NID_secp192k1}, {20, NID_secp224k1}, {21, NID_secp224r1},
    {22, NID_secp256k1}, {24, NID_secp384r1}, {25, NID_secp521r1},
};

// Big-endian, as are all 16-bit fields here: the bytes 0x01 0x2C give 300.
int readU16(const unsigned char *p)
{
    return (int(p[0]) << 8) | p[1];
}

void writeU16(unsigned char *p, int value)
{
    p[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    p[1] = static_cast<unsigned char>(value & 0xFF);
}

// The smallest S of each frame type: a reader steps by S, so S must at least cover what the type
// reads from its header.
int minimumFrameLength(int type)
{
    switch (type) {
    case MT_AUTH_REQ:
    case MT_AUTH_RES:
        // Covers the NID at offset 4 and the key field length at offset 6.
        return 8;
    case MT_PAYLOAD:
        // An empty payload still has header and tag: 4 + 16 = 20 bytes.
        return kHeaderSize + kTagSize;
    default:
        return kHeaderSize;
    }
}

} // namespace

// Null or empty arguments select the default paths. The fallback exists only here: a later setter
// call with null leaves the path empty.
secureCommunicationCtrl::secureCommunicationCtrl(const char *rootCertificatePath,
                                                 const char *privateCertificateFolder)
{
    SetRootCertificatePath(rootCertificatePath);
    SetPrivateCertificatePath(privateCertificateFolder);
    if (mRootCertificatePath.empty())
        mRootCertificatePath = kDefaultRootCertificatePath;
    if (mPrivateCertificateFolder.empty())
        mPrivateCertificateFolder = kDefaultPrivateCertificateFolder;
    // While this file is open, PrintErrors and PrintPublicKey print nothing; if it could not be
    // created, they write to stderr and stdout.
    mQuietFile = std::tmpfile();
}

secureCommunicationCtrl::~secureCommunicationCtrl()
{
    ClearSessionSecrets();
    if (mQuietFile)
        std::fclose(mQuietFile);
}

void secureCommunicationCtrl::SetRootCertificatePath(const char *path)
{
    mRootCertificatePath = path ? path : "";
}

void secureCommunicationCtrl::SetPrivateCertificatePath(const char *folder)
{
    mPrivateCertificateFolder = folder ? folder : "";
}

// True by either of two routes: the own request was sent and its response accepted, or the peer's
// request was received and the own response sent. Half a pair does not count, and AuthFailed
// overrides both.
bool secureCommunicationCtrl::IsEstablished() const
{
    const bool exchanged =
        ((mStateFlags & (AuthRequestSent | AuthResponseAccepted)) ==
         (AuthRequestSent | AuthResponseAccepted)) ||
        ((mStateFlags & (PeerRequestReceived | OwnResponseSent)) == (PeerRequestReceived | OwnResponseSent));
    return exchanged && !(mStateFlags & AuthFailed);
}

int secureCommunicationCtrl::ConvertCurveIdToNid(int curveId)
{
    for (const CurveEntry &entry : kCurves)
        if (entry.id == curveId)
            return entry.nid;
    return 0;
}

int secureCommunicationCtrl::ConvertNidToCurveId(int nid)
{
    for (const CurveEntry &entry : kCurves)
        if (entry.nid == nid)
            return entry.id;
    return 0;
}

// ---- reporting

void secureCommunicationCtrl::Log(int level, const char *format, ...)
{
    if (!mLog)
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The finished text is passed as an argument, so a percent sign in it, say from a file path,
    // is not read as a format by the callback.
    mLog(level, "%s", message);
}

void secureCommunicationCtrl::ReportError(const char *format, ...)
{
    if (!mLog)
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    mLog(3, "secureCommunicationCtrl, Error = %s", message);
}

// Either branch empties OpenSSL's error queue, so the next failure is not reported together with
// old entries.
void secureCommunicationCtrl::PrintErrors()
{
    if (mQuietFile)
        ERR_clear_error();
    else
        ERR_print_errors_fp(stderr);
}

void secureCommunicationCtrl::PrintPublicKey(EVP_PKEY *key)
{
    if (!mQuietFile && key)
        EVP_PKEY_print_public_fp(stdout, key, 0, nullptr);
}

bool secureCommunicationCtrl::IsFileReadable(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::printf("File open failed: %s\n", std::strerror(errno));
        return false;
    }
    std::fclose(file);
    return true;
}

// ---- framing

int secureCommunicationCtrl::ClassifyMessage(const unsigned char *data, int length, int *frameLength)
{
    // Reads no further than length, so it can be called again as more bytes arrive. A wrong
    // version or type is refused as soon as its byte is there, while an incomplete frame gives
    // MT_INSUFFICIENT_BYTES and a frame length of 0.
    int ignored = 0;
    int &frame = frameLength ? *frameLength : ignored;
    frame = 0;
    if (!data || length <= 0)
        return MT_INSUFFICIENT_BYTES;
    if (data[0] != kVersion)
        return MT_INVALID;
    if (length < 2)
        return MT_INSUFFICIENT_BYTES;
    const int type = data[1];
    if (type < MT_AUTH_REQ || type > MT_ERROR)
        return MT_INVALID;
    if (length < kHeaderSize)
        return MT_INSUFFICIENT_BYTES;
    const int size = readU16(data + 2);
    if (size < minimumFrameLength(type))
        return MT_INVALID;
    if (size > length)
        return MT_INSUFFICIENT_BYTES;
    if (type == MT_PAYLOAD || type == MT_ERROR) {
        frame = size;
        return type;
    }
    // The remaining types carry a signature behind S: one length byte at data[S], then that many
    // characters. A shutdown frame with S = 4 and data[4] = 96 is 4 + 1 + 96 = 101 bytes long.
    if (size >= length)
        return MT_INSUFFICIENT_BYTES;
    const int whole = size + 1 + data[size];
    if (whole > length)
        return MT_INSUFFICIENT_BYTES;
    frame = whole;
    return type;
}

// The text goes in without its terminator and S counts header and text, so "busy" gives S = 8;
// null text makes a bare header. A negative capacity is ruled out before the cast to size_t. The
// whole buffer is zeroed, not just the part the frame uses.
bool secureCommunicationCtrl::CreateErrorMessage(unsigned char *buffer, int capacity, int *length,
                                                 const char *text)
{
    const size_t textLength = text ? std::strlen(text) : 0;
    if (!buffer || capacity < 0 || size_t(capacity) < textLength + kHeaderSize ||
        textLength + kHeaderSize > 0xFFFF)
        return false;
    std::memset(buffer, 0, size_t(capacity));
    buffer[0] = kVersion;
    buffer[1] = MT_ERROR;
    writeU16(buffer + 2, int(textLength + kHeaderSize));
    if (textLength)
        std::memcpy(buffer + kHeaderSize, text, textLength);
    if (length)
        *length = int(textLength + kHeaderSize);
    return true;
}

bool secureCommunicationCtrl::ReadErrorMessage(const unsigned char *frame, int length, char *text,
                                               int capacity)
{
    if (!frame || !text || length < kHeaderSize || capacity <= 0)
        return false;
    std::memset(text, 0, size_t(capacity));
    if (frame[0] != kVersion) {
        ReportError("Protocol version not supported");
        return false;
    }
    if (frame[1] != MT_ERROR) {
        ReportError("No MT_ERROR Msg");
        return false;
    }
    const int size = readU16(frame + 2);
    if (size > length || size < kHeaderSize) {
        ReportError("Reported size is wrong");
        return false;
    }
    // The last byte stays zero as the terminator, so a long text is cut: S = 24 and capacity 16
    // leave 15 of its 20 characters.
    const int copied = std::min(size - kHeaderSize, capacity - 1);
    std::memcpy(text, frame + kHeaderSize, size_t(copied));
    return true;
}

// ---- payload frames

void secureCommunicationCtrl::ComputeIV(uint32_t counter)
{
    // The IV is the counter, big-endian, followed by the last 12 bytes of the session key: counter
    // 0x01020304 gives 01 02 03 04 and then key bytes 20 to 31. The receiver can compute it from
    // its own counter, which is why no IV travels in the frame.
    mIV[0] = static_cast<unsigned char>(counter >> 24);
    mIV[1] = static_cast<unsigned char>(counter >> 16);
    mIV[2] = static_cast<unsigned char>(counter >> 8);
    mIV[3] = static_cast<unsigned char>(counter);
    std::memcpy(mIV + 4, mSessionKey + 20, 12);
}

// Writes header, ciphertext and tag as one frame, with S as its full length; the ciphertext is
// exactly as long as the data. DeriveCommunicationKey must have set key and counter before. The
// buffer is zeroed before the data is read, so the two must not overlap.
bool secureCommunicationCtrl::EncryptMessage(unsigned char *buffer, int capacity, int *length,
                                             const unsigned char *data, int dataLength)
{
    // S is a 16-bit field: a longer payload could not be described.
    if (!buffer || dataLength < 0 || (dataLength > 0 && !data) || capacity < dataLength + kFrameOverhead ||
        dataLength + kFrameOverhead > 0xFFFF) {
        ReportError("Invalid buffer or size (1)");
        return false;
    }
    ComputeIV(mSendCounter);
    std::memset(buffer, 0, size_t(capacity));
    buffer[0] = kVersion;
    buffer[1] = MT_PAYLOAD;
    writeU16(buffer + 2, dataLength + kFrameOverhead);

    CipherCtxPtr context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The order matters: first the cipher, then the IV length, because GCM expects 12 bytes by
    // default, and only then key and IV, which are read with that length. An empty payload may
    // come with null data; the buffer stands in so that the update call still gets a real pointer
    // for its zero bytes.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(sizeof mIV), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, mSessionKey, mIV) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_EncryptUpdate(context.get(), buffer + kHeaderSize, &written, data ? data : buffer, dataLength) !=
            1) {
        PrintErrors();
        return false;
    }
    if (kHeaderSize + written > capacity) {
        ReportError("Invalid buffer or size (2)");
        return false;
    }
    if (EVP_EncryptFinal_ex(context.get(), buffer + kHeaderSize + written, &finalWritten) != 1) {
        PrintErrors();
        return false;
    }
    written += finalWritten;
    if (kHeaderSize + written + kTagSize > capacity) {
        ReportError("Invalid buffer or size (3)");
        return false;
    }
    // The tag covers the complete ciphertext, so it can be fetched only after the final call.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, buffer + kHeaderSize + written) !=
        1) {
        PrintErrors();
        return false;
    }
    const int total = kHeaderSize + written + kTagSize;
    if (total != dataLength + kFrameOverhead) {
        ReportError("Invalid buffer or size (4)");
        return false;
    }
    // Only a finished frame uses up a counter value. After a failed call the receiver's counter
    // still fits the next frame.
    ++mSendCounter;
    if (length)
        *length = total;
    return true;
}

// Takes one payload frame and ignores bytes behind S. The output must have room for the whole
// input length, although the plaintext is shorter by kFrameOverhead, and must not overlap the
// frame, because it is zeroed before the ciphertext is read.
bool secureCommunicationCtrl::DecryptMessage(const unsigned char *frame, int length, unsigned char *output,
                                             int capacity, int *outputLength)
{
    if (!frame || !output || length < kHeaderSize || capacity < length)
        return false;
    if (frame[0] != kVersion) {
        ReportError("Protocol version not supported");
        return false;
    }
    if (frame[1] != MT_PAYLOAD) {
        ReportError("No Payload");
        return false;
    }
    const int size = readU16(frame + 2);
    if (size > length || size < kFrameOverhead) {
        ReportError("Reported size is wrong");
        return false;
    }
    std::memset(output, 0, size_t(capacity));
    // Nothing in the frame states its place in the sequence; the local counter supplies it. If a
    // frame is lost or taken out of order, the IV differs and the tag check fails.
    ComputeIV(mReceiveCounter);
    const int cipherLength = size - kFrameOverhead;
    if (cipherLength + kTagSize > length - kHeaderSize) {
        ReportError("size is wrong, mismatch");
        return false;
    }
    CipherCtxPtr context(EVP_CIPHER_CTX_new());
    int written = 0;
    // The expected tag has to be set before the final call, which does the comparison. Until then
    // the output holds plaintext that nothing has confirmed, so each failing exit from here on
    // clears it.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(sizeof mIV), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, mSessionKey, mIV) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_DecryptUpdate(context.get(), output, &written, frame + kHeaderSize, cipherLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                            const_cast<unsigned char *>(frame + kHeaderSize + cipherLength)) != 1) {
        PrintErrors();
        std::memset(output, 0, size_t(capacity));
        return false;
    }
    int finalWritten = 0;
    if (EVP_DecryptFinal_ex(context.get(), output + written, &finalWritten) != 1) {
        PrintErrors();
        ReportError("EVP_DecryptFinal_ex fails, tag mismatch?");
        // Nothing unauthenticated is left behind for the caller.
        std::memset(output, 0, size_t(capacity));
        return false;
    }
    // GCM works as a stream cipher with no last block to flush, so the update call has already
    // delivered all the plaintext.
    if (finalWritten != 0) {
        ReportError("EVP_DecryptFinal_ex returns len != 0");
        std::memset(output, 0, size_t(capacity));
        return false;
    }
    // A refused frame does not advance the counter, so the frame that was due can still be
    // decrypted afterwards.
    ++mReceiveCounter;
    if (outputLength)
        *outputLength = written;
    return true;
}

// ---- certificates and signatures

bool secureCommunicationCtrl::LoadSigner(bool reload)
{
    // With reload, the existing Signer reads both files again, so files replaced on disk take
    // effect with the next authentication message.
    if (mSigner && !reload)
        return true;
    if (!mSigner)
        mSigner.reset(new (std::nothrow) Signer);
    if (!mSigner) {
        Log(3, "Signer::new failed!\n");
        return false;
    }
    // The default folder already ends in a slash; POSIX systems treat the doubled slash in the
    // joined path as one.
    if (!mSigner->loadCert(mPrivateCertificateFolder + "/certificate")) {
        Log(3, "Signer::loadCert failed!\n");
        return false;
    }
    if (!mSigner->loadKey(mPrivateCertificateFolder + "/privateKey")) {
        Log(3, "Signer::loadKey failed!\n");
        return false;
    }
    return true;
}

// Puts the own certificate into the verifier. Without reload an existing verifier is left alone,
// which matters after an authentication: it then holds the peer's certificate, and ProcessShutdown
// has to check against that one.
bool secureCommunicationCtrl::LoadVerifier(bool reload)
{
    if (mVerifier && !reload)
        return true;
    if (!mVerifier)
        mVerifier.reset(new (std::nothrow) Verifier);
    if (!mVerifier) {
        Log(3, "Verifier::new failed!\n");
        return false;
    }
    if (!mVerifier->loadCert(mPrivateCertificateFolder + "/certificate")) {
        Log(3, "Verifier::loadCert failed!\n");
        return false;
    }
    return true;
}

// Replaces the verifier's certificate with the peer's, where it stays for a later shutdown check.
// Loading proves nothing about the certificate; CheckSignature does that against the root.
bool secureCommunicationCtrl::LoadPeerCertificate(const std::string &pem)
{
    if (!mVerifier)
        mVerifier.reset(new (std::nothrow) Verifier);
    if (!mVerifier) {
        Log(3, "Verifier::new failed!\n");
        return false;
    }
    if (!mVerifier->loadCertFromBuffer(pem.c_str())) {
        Log(3, "Verifier::loadCert failed!\n");
        return false;
    }
    return true;
}

bool secureCommunicationCtrl::ReadRootCertificate(std::string &pem)
{
    FILE *file = std::fopen(mRootCertificatePath.c_str(), "rb");
    if (!file) {
        ReportError("Root certificate %s cannot be opened", mRootCertificatePath.c_str());
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    // ftell answers -1 on failure, and the tests for size > 0 keep that from turning into a huge
    // size_t.
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    Log(6, "cert has size %d", int(size));
    pem.assign(size > 0 ? size_t(size) : 0, '\0');
    const size_t read = size > 0 ? std::fread(&pem[0], 1, size_t(size), file) : 0;
    std::fclose(file);
    // Without the whole root nothing vouches for the peer's certificate: refuse rather than check
    // the signature alone.
    if (size <= 0 || read != size_t(size)) {
        Log(3, "only %d could be read", int(read));
        return false;
    }
    return true;
}

// The verifier must already hold the sender's certificate. The root file is read again for each
// check, and handing it to verify makes the chain test run before the signature test.
bool secureCommunicationCtrl::CheckSignature(const unsigned char *signedPart, int signedLength,
                                             const std::string &signature)
{
    std::string root;
    if (!ReadRootCertificate(root))
        return false;
    int reason = Verifier::NoFailure;
    const bool valid = mVerifier->verify(signedPart, signedLength, signature.c_str(), root.c_str(), &reason);
    if (!valid) {
        ReportError("Error: Signature verification failed, failurereason=%u", unsigned(reason));
        return false;
    }
    if (reason != Verifier::NoFailure) {
        ReportError("Warning: Signature verification failed, failurereason=%u", unsigned(reason));
        return false;
    }
    return true;
}

// Signs the first *length bytes, so S and all other fields must be final before the call. The
// signature's length goes into one byte, hence the limit of 255. With 4 bytes signed and 96
// characters of signature, buffer[4] becomes 96, the text fills 5 to 100 and *length ends at 101.
bool secureCommunicationCtrl::AppendSignature(unsigned char *buffer, int capacity, int *length)
{
    const std::string signature = mSigner ? mSigner->sign(buffer, *length) : std::string();
    // An unsigned frame would only be refused by the peer.
    if (signature.empty() || signature.size() > 255 || *length + 1 + int(signature.size()) > capacity)
        return false;
    buffer[*length] = static_cast<unsigned char>(signature.size());
    std::memcpy(buffer + *length + 1, signature.data(), signature.size());
    *length += 1 + int(signature.size());
    return true;
}

// ---- keys

bool secureCommunicationCtrl::GenerateOwnKey(int nid)
{
    mOwnKeyContext.reset(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *key = nullptr;
    if (!mOwnKeyContext || EVP_PKEY_keygen_init(mOwnKeyContext.get()) != 1 ||
        EVP_PKEY_CTX_set_ec_paramgen_curve_nid(mOwnKeyContext.get(), nid) != 1 ||
        EVP_PKEY_keygen(mOwnKeyContext.get(), &key) != 1) {
        PrintErrors();
        return false;
    }
    // The keygen call hands over ownership of the new key, which mOwnKey takes; each
    // authentication message therefore gets its own key pair.
    mOwnKey.reset(key);
    PrintPublicKey(key);
    return true;
}

// The key field is one prefix byte followed by the encoded point. The prefix is skipped, and the
// point must begin with 0x04, the uncompressed form; a length of at least 2 makes that byte
// readable. The old key is dropped first, so a failed decode leaves none to derive from.
bool secureCommunicationCtrl::DecodePeerPublicKey(int nid, const unsigned char *keyField, int keyLength)
{
    mPeerKey.reset();
    if (keyLength < 2 || keyField[1] != 0x04)
        return false;
    const char *group = OBJ_nid2sn(nid);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char *>(group), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<unsigned char *>(keyField + 1),
                                          size_t(keyLength - 1)),
        OSSL_PARAM_construct_end(),
    };
    PKeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *key = nullptr;
    if (!group || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
        PrintErrors();
        return false;
    }
    mPeerKey.reset(key);
    PrintPublicKey(key);
    return true;
}

bool secureCommunicationCtrl::DeriveCommunicationKey()
{
    if (!mOwnKey || !mPeerKey) {
        Log(3, "secureCommunicationCtrl::DeriveCommunicationKey no keys to derive from!\n");
        return false;
    }
    PKeyCtxPtr context(EVP_PKEY_CTX_new(mOwnKey.get(), nullptr));
    size_t secretLength = 0;
    // The 1 makes OpenSSL validate the peer's key before use. The derive call with a null buffer
    // only asks for the secret's size, which must fit the array below.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer_ex(context.get(), mPeerKey.get(), 1) != 1 ||
        EVP_PKEY_derive(context.get(), nullptr, &secretLength) != 1 || secretLength == 0 ||
        secretLength > 256) {
        PrintErrors();
        return false;
    }
    unsigned char secret[256];
    if (EVP_PKEY_derive(context.get(), secret, &secretLength) != 1) {
        OPENSSL_cleanse(secret, sizeof secret);
        PrintErrors();
        return false;
    }
    // Hashing turns a secret of any length into the 32-byte AES-256 key: secp384r1 yields 48
    // bytes, sect571r1 yields 72.
    SHA256(secret, secretLength, mSessionKey);
    OPENSSL_cleanse(secret, sizeof secret);
    // Both counters start from key bytes 16 to 19, so two ends with the same key agree on the
    // start without sending it: the bytes 00 00 01 02 give 258.
    const uint32_t start = (uint32_t(mSessionKey[16]) << 24) | (uint32_t(mSessionKey[17]) << 16) |
                           (uint32_t(mSessionKey[18]) << 8) | uint32_t(mSessionKey[19]);
    mSendCounter = start;
    mReceiveCounter = start;
    ComputeIV(start);
    return true;
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not read
// again.
void secureCommunicationCtrl::ClearSessionSecrets()
{
    OPENSSL_cleanse(mSessionKey, sizeof mSessionKey);
    OPENSSL_cleanse(mIV, sizeof mIV);
}

// ---- authentication

bool secureCommunicationCtrl::BuildAuthenticationMessage(unsigned char *buffer, int capacity, int *length,
                                                         int type, int curveId)
{
    // The frame holds version, type, S at offset 2, the NID at 4, the key field length at 6, the
    // key field at 8 and the certificate as Base64 text. Behind S follow the signature's length
    // and text. Once the arguments pass, *length is 0 until the frame is complete.
    if (!buffer || capacity <= 0 || !length)
        return false;
    std::memset(buffer, 0, size_t(capacity));
    *length = 0;
    // Dropped before anything else can fail, so that a failed build leaves no earlier key for
    // DeriveCommunicationKey to use.
    mOwnKey.reset();
    mOwnKeyContext.reset();

    const std::string certificatePath = mPrivateCertificateFolder + "/certificate";
    const std::string keyPath = mPrivateCertificateFolder + "/privateKey";
    // Checked once: waiting here would block the owner's thread, and the owner times out anyway.
    const bool certificate = IsFileReadable(certificatePath);
    // The three checks are kept apart rather than joined with &&, so that each missing file is
    // reported.
    const bool key = IsFileReadable(keyPath);
    const bool root = IsFileReadable(mRootCertificatePath);
    if (!certificate || !key || !root) {
        Log(4, "RootCertificate, and or Private and Public certificate files do not exist (yet)!\n");
        return false;
    }
    if (!LoadSigner(true))
        return false;
    const int nid = ConvertCurveIdToNid(curveId);
    if (nid == 0) {
        Log(3, "ConvertCurveIdToNid failed!\n");
        return false;
    }
    if (capacity < 8)
        return false;
    buffer[0] = kVersion;
    buffer[1] = static_cast<unsigned char>(type);
    // The frame carries the NID, not the curve id: id 24 is secp384r1 with NID 715, written as 02
    // CB.
    writeU16(buffer + 4, nid);
    if (!GenerateOwnKey(nid))
        return false;

    unsigned char point[kMaxPublicKeyOctets];
    size_t pointLength = 0;
    if (EVP_PKEY_get_octet_string_param(mOwnKey.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point,
                                        sizeof point, &pointLength) != 1 ||
        pointLength == 0 || point[0] != 0x04) {
        PrintErrors();
        return false;
    }
    // One more than the point, for the prefix byte. On secp384r1 the point has 97 bytes, the field
    // 98, and the certificate text begins at 8 + 98 = 106.
    const int keyFieldLength = int(pointLength) + 1;
    if (8 + keyFieldLength > capacity)
        return false;
    writeU16(buffer + 6, keyFieldLength);
    buffer[8] = 0x04;
    std::memcpy(buffer + 9, point, pointLength);
    int written = 8 + keyFieldLength;

    const std::string certificateText = mSigner->getCertBase64();
    if (written + int(certificateText.size()) > capacity || written + int(certificateText.size()) > 0xFFFF)
        return false;
    std::memcpy(buffer + written, certificateText.data(), certificateText.size());
    written += int(certificateText.size());
    // S is itself part of the signed bytes and excludes the signature, so it has to be written
    // before AppendSignature runs.
    writeU16(buffer + 2, written);
    if (!AppendSignature(buffer, capacity, &written))
        return false;
    *length = written;
    return true;
}

bool secureCommunicationCtrl::StartAuthentication(unsigned char *buffer, int capacity, int *length,
                                                  int curveId)
{
    if (!BuildAuthenticationMessage(buffer, capacity, length, MT_AUTH_REQ, curveId))
        return false;
    mRequestedCurve = curveId;
    // Assigned rather than or-ed in, which drops the flags of an earlier exchange, AuthFailed
    // among them.
    mStateFlags = AuthRequestSent;
    return true;
}

bool secureCommunicationCtrl::ReadAuthenticationMessage(const unsigned char *frame, int length, int type,
                                                        int *curveId)
{
    if (!frame || length <= 6)
        return false;
    if (frame[0] != kVersion) {
        ReportError("Protocol version not supported");
        return false;
    }
    if (frame[1] != type) {
        ReportError("No Authentication request");
        return false;
    }
    const int size = readU16(frame + 2);
    // An S of at least 8 that fits the received length makes the NID and key length fields below
    // readable.
    if (size > length || size < 8) {
        ReportError("Reported size is wrong");
        return false;
    }
    const int nid = readU16(frame + 4);
    *curveId = ConvertNidToCurveId(nid);
    // An unknown NID was converted to id 0, which has no table entry, so converting back gives 0
    // and catches it.
    if (ConvertCurveIdToNid(*curveId) == 0) {
        ReportError("ConvertCurveIdToNid failed");
        return false;
    }
    // The first test must come first, because frame[size] is the signature's length byte and
    // exists only when size < length.
    if (size >= length || size + 1 + frame[size] > length) {
        ReportError("Invalid Signature size");
        return false;
    }
    const std::string signature(reinterpret_cast<const char *>(frame + size + 1), frame[size]);
    // The key field lies inside the signed part, and the certificate text after it cannot be negative.
    const int keyLength = readU16(frame + 6);
    if (keyLength < 2 || 8 + keyLength > size) {
        ReportError("Invalid key size");
        return false;
    }
    if (!DecodePeerPublicKey(nid, frame + 8, keyLength)) {
        ReportError("Invalid Peer Public Key decode");
        return false;
    }
    // What remains of S is certificate text: with S = 1200 and a key field of 98 bytes, 1200 - 8 -
    // 98 = 1094 characters.
    const std::string certificateText(reinterpret_cast<const char *>(frame + 8 + keyLength),
                                      size - 8 - keyLength);
    if (!LoadPeerCertificate(Base64Decode(certificateText.c_str())))
        return false;
    // The signed part includes the key field, which ties the peer's key to its certificate.
    // mPeerKey is already set at this point, so a caller may use it only after this method has
    // answered true.
    return CheckSignature(frame, size, signature);
}

bool secureCommunicationCtrl::ProcessAuthenticationResponse(const unsigned char *frame, int length)
{
    int curveId = 0;
    // The steps run in order and stop at the first failure: a key is derived only from a verified
    // response on the requested curve, since both keys must share one curve. After Reset the
    // requested curve is 0, which matches no accepted response.
    const bool accepted = ReadAuthenticationMessage(frame, length, MT_AUTH_RES, &curveId) &&
                          curveId == mRequestedCurve && DeriveCommunicationKey();
    if (!accepted) {
        // Stays set, and keeps IsEstablished false, until a new start, an own shutdown message or
        // Reset clears the flags.
        mStateFlags |= AuthFailed;
        return false;
    }
    mStateFlags |= AuthResponseAccepted;
    return true;
}

// ---- shutdown

bool secureCommunicationCtrl::CreateShutdownMessage(unsigned char *buffer, int capacity, int *length)
{
    // Relies on the signer loaded for an earlier authentication message; without one
    // AppendSignature fails and the flags stay as they are.
    if (!buffer || capacity <= 3 || !length)
        return false;
    std::memset(buffer, 0, size_t(capacity));
    buffer[0] = kVersion;
    buffer[1] = MT_SHUTDOWN;
    writeU16(buffer + 2, kHeaderSize);
    int written = kHeaderSize;
    if (!AppendSignature(buffer, capacity, &written))
        return false;
    *length = written;
    mStateFlags = 0;
    return true;
}

// Resets only after the signature over the four header bytes has been verified, so a refused frame
// leaves the session's keys and flags alone.
bool secureCommunicationCtrl::ProcessShutdown(const unsigned char *frame, int length)
{
    if (!LoadVerifier(false))
        return false;
    // More than the header is required because the byte behind it, the signature's length, is read
    // below.
    if (!frame || length <= kHeaderSize)
        return false;
    if (frame[0] != kVersion) {
        ReportError("Protocol version not supported");
        return false;
    }
    if (frame[1] != MT_SHUTDOWN) {
        ReportError("No Shutdown request");
        return false;
    }
    const int size = readU16(frame + 2);
    if (size > length || size != kHeaderSize) {
        ReportError("Reported size is wrong");
        return false;
    }
    if (kHeaderSize + 1 + frame[kHeaderSize] > length) {
        ReportError("Invalid Signature size");
        return false;
    }
    const std::string signature(reinterpret_cast<const char *>(frame + kHeaderSize + 1), frame[kHeaderSize]);
    if (!CheckSignature(frame, kHeaderSize, signature)) {
        ReportError("Signature verification failed");
        return false;
    }
    Reset();
    return true;
}

// Ends the exchange but keeps signer, verifier and paths. A new session needs a new
// authentication, as the exchange keys and the session key are gone.
void secureCommunicationCtrl::Reset()
{
    Log(6, "secureCommunicationCtrl Reset!");
    mOwnKey.reset();
    mOwnKeyContext.reset();
    mPeerKey.reset();
    ClearSessionSecrets();
    mStateFlags = 0;
    mRequestedCurve = 0;
}
