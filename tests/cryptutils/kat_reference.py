#!/usr/bin/env python3
"""Reference values for the secure control channel's known-answer tests, written apart from the C++
code: python3's cryptography for AES-256-GCM with a 16-byte IV, hashlib for SHA-256.

  iv KEYHEX COUNTER             the IV of a frame: counter (32-bit big-endian) | key bytes 20-31
  frames KEYHEX COUNTER PIECE   standard input cut into pieces of at most PIECE bytes, each sealed
                                into one payload frame F0 04 S | ciphertext | tag, counters rising
                                from COUNTER; one frame a line, in hex
  sha256                        SHA-256 of standard input, in hex
All output is lower-case hex.
"""
import hashlib
import struct
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def frame_iv(key, counter):
    return struct.pack(">I", counter & 0xFFFFFFFF) + key[20:32]


def seal(key, counter, plain):
    sealed = AESGCM(key).encrypt(frame_iv(key, counter), plain, None)
    return bytes([0xF0, 0x04]) + struct.pack(">H", len(plain) + 20) + sealed


def main(argv):
    command = argv[1]
    if command == "iv":
        print(frame_iv(bytes.fromhex(argv[2]), int(argv[3])).hex())
    elif command == "frames":
        key, counter, piece = bytes.fromhex(argv[2]), int(argv[3]), int(argv[4])
        plain = sys.stdin.buffer.read()
        offsets = range(0, len(plain), piece) if plain else [0]
        for i, at in enumerate(offsets):
            print(seal(key, counter + i, plain[at:at + piece]).hex())
    elif command == "sha256":
        print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
