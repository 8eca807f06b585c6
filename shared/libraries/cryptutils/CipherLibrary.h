#pragma once

// Process-wide set-up of the cipher library, and Base64 (RFC 4648 alphabet, "=" padding, no line
// breaks) as the certificates and signatures travel.

#include <string>

// Initialises OpenSSL for the process (library, error strings, ciphers and digests, default
// configuration). Call once before any other thread uses OpenSSL; answers true.
bool InitOpenSSL();
// Releases OpenSSL's process-wide state. Call once at exit: OpenSSL cannot be used afterwards.
void CleanupOpenSSL();

std::string Base64Encode(const void *bytes, int count);
// The bytes of a Base64 text; empty when the text does not decode (a character outside the
// alphabet, padding before the end, or a length that leaves a single character).
std::string Base64Decode(const char *text);
// An estimate from the text alone: 0 below 2 characters, else length * 3 / 4 less one per trailing
// "=" (at most two). Only a size hint; Base64Decode gives the true length.
int Base64DecodedLength(const char *text);
