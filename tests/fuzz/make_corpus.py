#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the cases of their tests: corpus/packet_jsonrpc
(JSON-RPC texts framed as packets) and corpus/dataplane_stream (data-plane frames). The first byte
of each input picks the arrival sizes (and, for the data plane, the phase)."""
import hashlib
import os
import struct

TEXTS = [
    b'{"jsonrpc": "2.0", "method": "subtract", "params": [42, 23], "id": 1}',
    b'{"jsonrpc": "2.0", "result": 19, "id": 1}',
    b'{"jsonrpc": "2.0", "method": "update", "params": [1,2,3,4,5]}',
    b'{"jsonrpc": "2.0", "method": "foobar", "id": "1"}',
    b'{"jsonrpc": "2.0", "error": {"code": -32700, "message": "Parse error"}, "id": null}',
    b'{"jsonrpc": "2.0", "method": "foobar, "params": "bar", "baz]',
    b'{"jsonrpc": "2.0", "method": 1, "params": "bar"}',
    b'[]',
    b'[{"jsonrpc": "2.0", "method": "notify_sum", "params": [1,2,4]}]',
    b'{}',
    b'{"jsonrpc":"2.0"}',
    b'{"jsonrpc":"2.0","id":1,"result":null}',
    b'{"jsonrpc":"2.0","method":["a"],"id":1}',
    b'{"jsonrpc":"2.0","method":"m","params":' + b'[' * 1100 + b']' * 1100 + b'}',
    b'{"jsonrpc":"2.0","id":3000000000,"result":0}',
    b'{"jsonrpc":"2.0","id":-3000000000,"result":0}',
    b'{"jsonrpc":"2.0","id":7.0,"result":0}',
    b'{"jsonrpc":"2.0","id":1.5,"result":0}',
    b'{"jsonrpc":"2.0","id":true,"result":0}',
    b'{"jsonrpc":"2.0","id":1,"result":1,"error":{}}',
    b'{"id":7,"jsonrpc":"2.0","method":"base.setupModules","params":[{"name":"compositor"}]}',
    b'{"jsonrpc": "2.0", "method": "f\xf4obar", "id": "1"}',
]


def packet(text, binary=b'', version=1):
    return struct.pack('>HII6x', version, len(text), len(binary)) + text + binary


def packet_jsonrpc():
    for i, text in enumerate(TEXTS):
        yield bytes([i % 16]) + packet(text)
    yield bytes([0]) + packet(b'') + packet(TEXTS[0])
    yield bytes([3]) + packet(TEXTS[3], b'\x00\x01binary') + packet(b'', b'only binary')
    yield bytes([15]) + struct.pack('>HII6x', 0xbeef, 2, 0) + b'{}'
    yield bytes([4]) + struct.pack('>HII6x', 1, 0x200001, 0) + packet(TEXTS[1])
    yield bytes([5]) + struct.pack('>HII6x', 1, 0xffffffff, 2) + b'{}'
    # One packet of 650000 numbers: read in full, it takes over 512 MB and about 2 s of the fuzz build.
    yield bytes([15]) + packet(b'{"jsonrpc":"2.0","method":"m","params":[' + b','.join([b'0'] * 650000) + b']}')


def frame(type_, payload):
    return struct.pack('>IH', len(payload) + 2, type_) + payload


VIDEO = struct.pack('>HHHHIII', 1, 3, 640, 480, 1000, 1, 5) + b'frame'


def record(type_, payload, control=0):
    return struct.pack('>BHH', control, type_, len(payload) & 0xffff) + payload


def dataplane_stream():
    plain = 0
    encrypted = 1
    yield bytes([plain]) + frame(50, VIDEO) + frame(51, bytes(20)) + frame(100, bytes(22) + b'xy') + frame(5, b'')
    yield bytes([plain | 2]) + frame(50, VIDEO[:19]) + frame(51, bytes(19)) + frame(100, bytes(21))
    yield bytes([plain]) + struct.pack('>I', 0) + b'z'
    yield bytes([plain]) + struct.pack('>I', 1) + b'z'
    yield bytes([plain | 8]) + struct.pack('>IH', 0x100000, 100) + bytes(4000)
    yield bytes([plain]) + struct.pack('>I', 0x100001) + b'xx'
    yield bytes([plain]) + frame(1, b'\x01' + bytes(31)) + frame(1, b'\x00' + bytes(32))
    yield bytes([plain]) + frame(1, b'\x01' + bytes(32)) + frame(7, b'')
    # Encrypted phase: records the target seals (control, type, payload length, payload).
    yield bytes([encrypted]) + (record(50, VIDEO) + record(51, bytes(20)) + record(100, bytes(22) + b'xy')
                                + record(5, b'') + record(7, b'?'))
    yield bytes([encrypted | 6]) + record(50, VIDEO[:19]) + record(51, bytes(19)) + record(100, bytes(21))
    yield bytes([encrypted]) + record(100, bytes(22) + b'spoilt', control=1) + record(5, b'')
    yield bytes([encrypted]) + record(5, b'', control=2) + struct.pack('>I', 17) + bytes(17)
    yield bytes([encrypted | 8]) + record(5, b'', control=2) + struct.pack('>I', 0x100001) + b'xx'
    yield bytes([encrypted]) + record(1, b'\x01' + bytes(32)) + record(100, bytes(30))
    yield bytes([encrypted | 4]) + record(100, bytes(22) + bytes(range(256)) * 40)


def write(name, inputs):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', name)
    os.makedirs(folder, exist_ok=True)
    for data in inputs:
        with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), 'wb') as f:
            f.write(data)


def main():
    write('packet_jsonrpc', packet_jsonrpc())
    write('dataplane_stream', dataplane_stream())


if __name__ == '__main__':
    main()
