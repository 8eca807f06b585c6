/*
 * Converts between bytes and padded Base64 text using OpenSSL's block functions, correcting the
 * decoded length for padding. Input that cannot be decoded gives an empty string.
 */
#include "Base64.h"

#include <openssl/evp.h>

#include <vector>

std::string Base64Encode(const unsigned char *bytes, size_t length)
{
    // Four characters per started group of three bytes, plus the terminator OpenSSL writes: 4
    // bytes need 4 * 2 + 1 = 9.
    std::vector<unsigned char> out(4 * ((length + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(out.data(), bytes, int(length));
    return std::string(reinterpret_cast<const char *>(out.data()), size_t(written > 0 ? written : 0));
}

size_t Base64DecodedLength(const std::string &text)
{
    size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it)
        ++padding;
    // For "c2M=" this is 4 * 3 / 4 - 1 = 2.
    return text.size() * 3 / 4 - padding;
}

std::string Base64Decode(const std::string &text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::string();
    std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
    const int written =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()), int(text.size()));
    if (written < 0)
        return std::string();
    // OpenSSL counts padding as decoded zero bytes: "c2M=" reports 3, and the loop lowers it to 2.
    size_t length = size_t(written);
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && length > 0; ++it)
        --length;
    return std::string(reinterpret_cast<const char *>(out.data()), length);
}
