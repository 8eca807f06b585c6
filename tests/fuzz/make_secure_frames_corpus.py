#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_secure_frames: well-formed and damaged secure control frames."""
import base64
import hashlib
import os
import struct
import sys


def header(kind, size):
    return bytes([0xF0, kind]) + struct.pack('>H', size)


def signed(kind, body, signature=b'MEUCIQ=='):
    part = header(kind, 4 + len(body)) + body
    return part + bytes([len(signature)]) + signature


def inputs():
    point = b'\x04' + b'\x04' + bytes(range(72))
    certificate = base64.b64encode(b'-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n')
    auth = struct.pack('>HH', 729, len(point)) + point + certificate
    yield signed(2, auth)
    yield signed(2, struct.pack('>HH', 729, 0) + certificate)
    yield signed(2, struct.pack('>HH', 729, 0xFFFF) + point)
    yield signed(2, struct.pack('>HH', 730, len(point)) + point)
    yield signed(1, auth)
    yield signed(3, b'')
    yield header(3, 4) + b'\xff' + b'A' * 10
    yield header(4, 120) + bytes(116)
    yield header(4, 20) + bytes(16)
    yield header(4, 0)
    yield header(4, 0xFFFF) + bytes(30)
    yield header(5, 26) + b'Authentication Failed!'
    yield header(5, 3)
    yield header(5, 200) + b'short'
    yield b'\xf1\x04\x00\x14' + bytes(16)
    yield b'\xf0'
    yield b''


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus',
                                                                'secure_frames')
    os.makedirs(folder, exist_ok=True)
    for data in inputs():
        with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
