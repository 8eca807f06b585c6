#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_packet_jsonrpc: texts of the JSON-RPC tests framed as packets.
The first byte of each input picks the arrival sizes."""
import hashlib
import os
import struct
import sys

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


def inputs():
    for i, text in enumerate(TEXTS):
        yield bytes([i % 16]) + packet(text)
    yield bytes([0]) + packet(b'') + packet(TEXTS[0])
    yield bytes([3]) + packet(TEXTS[3], b'\x00\x01binary') + packet(b'', b'only binary')
    yield bytes([15]) + struct.pack('>HII6x', 0xbeef, 2, 0) + b'{}'
    yield bytes([4]) + struct.pack('>HII6x', 1, 0x200001, 0) + packet(TEXTS[1])
    yield bytes([5]) + struct.pack('>HII6x', 1, 0xffffffff, 2) + b'{}'


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus',
                                                                'packet_jsonrpc')
    os.makedirs(folder, exist_ok=True)
    for data in inputs():
        with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
