#pragma once

#include <cstddef>
#include <string>

// Stand-in for the connection layer's Base64 helpers until they are available to this tree.
std::string Base64Encode(const unsigned char *bytes, size_t length);
std::string Base64Decode(const std::string &text);
size_t Base64DecodedLength(const std::string &text);
