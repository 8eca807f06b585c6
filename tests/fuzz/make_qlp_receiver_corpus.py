#!/usr/bin/env python3
"""Writes corpus/qlp_receiver: receiver byte streams for the QLP command connection, from the cases
of its tests. The first byte of each input caps the read size."""
import os
import struct

PREFIX = b"qlpcmd\x00\x00"


def cmd(code, body=b""):
    return PREFIX + bytes([code]) + body


def forward(size, no_reply, data):
    return cmd(0xC0, struct.pack(">IIB", 1, size, no_reply) + b"\x00" * 23 + data)


announcement = bytearray(128)
announcement[0:4] = b"VQLP"
struct.pack_into(">HHHH", announcement, 8, 0x0102, 5000, 0x0304, 0x0506)
announcement[56:65] = b"Room 4.12"
announcement[78] = 0xC1
struct.pack_into(">H", announcement, 88, 295)
announcement[97] = 1

cap = bytearray(42)
struct.pack_into(">HHB", cap, 0, 1920, 1080, 16)
cap[5:8] = b"565"
cap[13] = 0x08
cap[41] = 2
cap = bytes(cap) + b"\x04\x07" + b"\x09\x01" + b"\x33" * 20 + b"\x44" * 256

SEEDS = {
    "start_stop": b"\x00" + cmd(0x86, b"\x80") + cmd(0x88, b"\x80") + cmd(0x94, b"\x01"),
    "refresh_short_reads": b"\x03" + cmd(0x70, b"\x00" * 15),
    "forward_json": b"\x00" + forward(43, 0, b'{"command":"projectorStatus","status":"on"}'),
    "forward_no_reply": b"\x05" + forward(2, 1, b"{}"),
    "forward_oversized": b"\x00" + forward(0x100001, 0, b"x"),
    "stop_video": b"\x00" + cmd(0xA2, b"\x01" + struct.pack("<H", 4) + b"/a.b".ljust(256, b"\x00") + b"\x01\x02\x03\x04"),
    "change_value": b"\x00" + cmd(0x96, b"name".ljust(32, b"\x00") + b"value".ljust(32, b"\x00")),
    "input_commands": b"\x00" + cmd(0xF0, b"\x00" * 7) + cmd(0xF1, b"\x00" * 19) + cmd(0xF2, b"\x00" * 7)
    + cmd(0xF3, b"\x01\x00\x10\x00\x20\x02\x00") + cmd(0xC3, b"\x01"),
    "string_input": b"\x00" + cmd(0xF5, b"\x00\x00\x00\x05" + b"\x00" * 12 + b"hello"),
    "alive": b"\x00qlpaliveROLL" + b"qlpaliveRALL" + b"qlpaliveRO",
    "stray_bytes": b"\x00zz" + cmd(0x9A, b"\xb6") + b"q" + cmd(0x42),
    "announcement": b"\x00" + bytes(announcement),
    "capabilities": b"\x00" + cap,
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "qlp_receiver")
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
