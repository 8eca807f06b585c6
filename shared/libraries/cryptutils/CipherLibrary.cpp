#include "CipherLibrary.h"

#include "OpenSslHandles.h"

#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <cstring>
#include <memory>

bool InitOpenSSL()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS |
                         OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS |
                         OPENSSL_INIT_LOAD_CONFIG,
                     nullptr);
    return true;
}

void CleanupOpenSSL()
{
    OPENSSL_cleanup();
}

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(unsigned char c)
{
    const char *p = c ? std::strchr(kAlphabet, c) : nullptr;
    return p ? int(p - kAlphabet) : -1;
}

} // namespace

std::string Base64Encode(const void *bytes, int count)
{
    std::string out;
    if (!bytes || count <= 0)
        return out;
    const auto *in = static_cast<const unsigned char *>(bytes);
    out.reserve((size_t(count) + 2) / 3 * 4);
    for (int i = 0; i < count; i += 3) {
        const int n = count - i < 3 ? count - i : 3;
        uint32_t group = uint32_t(in[i]) << 16;
        if (n > 1)
            group |= uint32_t(in[i + 1]) << 8;
        if (n > 2)
            group |= in[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::string Base64Decode(const char *text)
{
    if (!text)
        return {};
    size_t length = std::strlen(text);
    if (length % 4 == 0 && length > 0) {
        // Up to two padding signs, only at the very end.
        if (text[length - 1] == '=')
            --length;
        if (text[length - 1] == '=')
            --length;
    }
    if (length % 4 == 1)
        return {};
    std::string out;
    out.reserve(length / 4 * 3 + 2);
    uint32_t group = 0;
    int bits = 0;
    for (size_t i = 0; i < length; ++i) {
        const int v = sextet(static_cast<unsigned char>(text[i]));
        if (v < 0)
            return {};
        group = (group << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((group >> bits) & 0xFF);
        }
    }
    return out;
}

int Base64DecodedLength(const char *text)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    if (length < 2)
        return 0;
    int decoded = int(length * 3 / 4);
    if (text[length - 1] == '=' && text[length - 2] == '=')
        decoded -= 2;
    else if (text[length - 1] == '=')
        decoded -= 1;
    return decoded;
}

namespace cryptutils {

X509Ptr parsePemCertificate(const void *bytes, size_t count)
{
    if (!bytes || count == 0 || count > size_t(INT32_MAX))
        return nullptr;
    BioPtr bio(BIO_new_mem_buf(bytes, int(count)));
    if (!bio)
        return nullptr;
    return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

bool readWholeFile(const std::string &path, std::string &content)
{
    content.clear();
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        content.append(chunk, n);
    return !std::ferror(file.get());
}

} // namespace cryptutils
