#!/usr/bin/env python3
"""Writes the seed corpora of the classic protocol's peer readers and of the other peer input without
a target of its own before: corpus/classic_framing, session_cipher, data_client, discovery and
device_certificate, and the documents with a document type declaration for classic_admin and
classic_core. The public keys of session_cipher come from openssl; the rest is fixed."""
import base64
import hashlib
import struct
import subprocess

from make_corpus import write


def dtd_document(references, entity_length=4000, command='sendMessage', attribute='message'):
    """An admin or core document whose DTD declares one long entity, referenced many times."""
    return (b'<?xml version="1.0"?><!DOCTYPE Kavro [<!ENTITY e "' + b'x' * entity_length + b'">]>'
            b'<Kavro><Action command="' + command.encode() + b'" ' + attribute.encode() + b'="' +
            b'&e;' * references + b'"/></Kavro>')


ALIVE = b'<Kavro><Alive/></Kavro>'
ACTION = b'<Kavro><Action command="authenticate" version="1.2" password="cGFzcw=="/></Kavro>'
SET_PREFIX = b"<Kavro><Action command='setPrefix' prefix='Room 4'/></Kavro>"


def block(payload, type_=None):
    head = struct.pack('>I', len(payload))
    return head + (bytes([type_]) if type_ is not None else b'') + payload


def message(text):
    return struct.pack('>H', len(text)) + text


def classic_framing():
    admin, data, core, core_late = 0, 1, 2, 3
    yield bytes([admin]) + block(ALIVE) + block(b'') + block(ACTION)
    yield bytes([admin | 4 << 2]) + block(ALIVE + b'\x00trailing') + block(SET_PREFIX)
    yield bytes([admin | 15 << 2]) + block(dtd_document(20))
    yield bytes([admin]) + struct.pack('>I', 5 * 1024 * 1024 + 1) + b'over the cap'
    yield bytes([admin | 8 << 2]) + struct.pack('>I', 5 * 1024 * 1024) + b'a block cut short'
    yield bytes([data]) + block(b'frame', 1) + block(b'', 0) + block(b'audio', 2) + block(b'\xff' * 40, 7)
    yield bytes([data | 2 << 2]) + block(b'\x00' * 300, 1) + struct.pack('>I', 9) + b'\x01cut'
    yield bytes([core]) + message(SET_PREFIX) + message(ALIVE)
    yield bytes([core | 3 << 2]) + message(dtd_document(10, 400, 'setPrefix', 'prefix')) + message(ALIVE)
    yield bytes([core]) + message(ALIVE) + b'\x00\x00' + message(ALIVE)
    yield bytes([core | 15 << 2]) + struct.pack('>H', 0xffff) + b'y' * 300
    yield bytes([core_late]) + message(SET_PREFIX) + message(ALIVE) + message(SET_PREFIX)
    yield bytes([core_late | 1 << 2]) + message('Raum für €'.encode()) + b'\xc3'


def public_key_der(bits):
    key = subprocess.run(['openssl', 'genpkey', '-algorithm', 'RSA', '-pkeyopt', f'rsa_keygen_bits:{bits}'],
                         check=True, capture_output=True).stdout
    return subprocess.run(['openssl', 'pkey', '-pubout', '-outform', 'DER'], input=key, check=True,
                          capture_output=True).stdout


def der(tag, body):
    if len(body) < 0x80:
        length = bytes([len(body)])
    else:
        octets = len(body).to_bytes((len(body).bit_length() + 7) // 8, 'big')
        length = bytes([0x80 | len(octets)]) + octets
    return bytes([tag]) + length + body


def integer(value):
    return der(0x02, value.to_bytes(value.bit_length() // 8 + 1, 'big'))


def rsa_public_key(modulus, exponent):
    """SubjectPublicKeyInfo of an RSA key with the given numbers, whether or not they make a key."""
    algorithm = der(0x30, der(0x06, bytes.fromhex('2a864886f70d010101')) + b'\x05\x00')
    key = der(0x30, integer(modulus) + integer(exponent))
    return der(0x30, algorithm + der(0x03, b'\x00' + key))


def session_cipher():
    key, text, send_message, private = 0, 1, 2, 3
    der_1024 = public_key_der(1024)
    yield bytes([key]) + der_1024
    yield bytes([key]) + public_key_der(2048)
    yield bytes([key]) + rsa_public_key((1 << 511) | 0x1234567, 65537)  # too small for the session ID
    yield bytes([key]) + rsa_public_key((1 << 16383) | 0xabcdef01, 65537)
    yield bytes([key]) + rsa_public_key((1 << 1023) | 0x55, (1 << 1022) | 3)
    yield bytes([key]) + hashlib.sha256(b'300 random bytes').digest() * 9 + b'\x00' * 12
    yield bytes([text]) + base64.encodebytes(der_1024)
    yield bytes([text]) + b'not a key at all: %%% \xff\xfe'
    yield bytes([send_message]) + hashlib.sha256(b'block').digest()
    yield bytes([send_message]) + b'\x01' * 15
    yield bytes([send_message]) + base64.b64encode(hashlib.sha256(b'block').digest())
    yield bytes([private]) + hashlib.sha256(b'cipher').digest() * 4
    yield bytes([private])


DATA_PREFIX = b'qlpib\x00\x00'


def ack(serial):
    return DATA_PREFIX + b'\x10' + struct.pack('>I', serial)


def data_client():
    yield bytes([0]) + ack(1) + ack(2) + ack(3) + ack(4)
    yield bytes([1]) + ack(7) + ack(2) + ack(0xffffffff)
    yield bytes([3]) + b'stray' + ack(1) + b'qlp' + ack(2)
    yield bytes([0]) + DATA_PREFIX + b'\x10\x00\x01'
    yield bytes([5]) + DATA_PREFIX + b'\x91' + b'\x00' * 12 + ack(9)
    yield bytes([0]) + b'qlpcmd\x00\x00\x10\x00\x00\x00\x01'


def datagram(sender, payload):
    return bytes([sender]) + struct.pack('>H', len(payload)) + payload


def announcement(version=298, port=5000, name=b'Room 4.12'):
    record = bytearray(128)
    record[0:4] = b'VQLP'
    record[8:16] = struct.pack('<HHHH', 1, port, 2, 3)
    record[56:56 + len(name)] = name
    record[88:90] = struct.pack('>H', version)
    return bytes(record)


def discovery():
    unmasked, masked = 1, 0
    yield bytes([masked]) + datagram(0, announcement())
    yield bytes([masked]) + datagram(3, announcement()) + datagram(2, announcement(295, name=b'A' * 40))
    yield bytes([unmasked]) + datagram(3, announcement(name=b'N' * 32))
    yield bytes([masked]) + datagram(0, b'QLPS') + datagram(1, b'VQLP') + datagram(1, b'')
    yield bytes([masked]) + datagram(1, announcement() + b'tail beyond the record' * 4)
    yield bytes([masked]) + datagram(0, b'XQLP' + announcement()[4:]) + datagram(0, announcement()[:127])


def device_certificate():
    own_codes, genuine_certificate, genuine_signature, genuine_challenge = 1, 2, 4, 8
    challenge = base64.b64encode(b'\x11' * 32)
    genuine = own_codes | genuine_certificate | genuine_signature | genuine_challenge
    yield bytes([genuine]) + b'\n\n\n\n\n'
    yield bytes([genuine]) + b'\n\n\n\x00\x40\x30\x01\x00\x02\n\n'
    yield bytes([own_codes | genuine_certificate | genuine_challenge]) + b'\n\n\n\nMEUCIQ==\n'
    yield bytes([own_codes | genuine_signature]) + challenge + b'\n\n\n' + base64.b64encode(
        b'-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n') + b'\n\n'
    yield bytes([own_codes]) + challenge[:-4] + b'\nbWFj\nbWFj\n!!!\n@@@\nbWFj'
    yield bytes([0]) + challenge + b'\nbWFj\nwrong\n\n\nbWFj'
    yield bytes([genuine_challenge | genuine_certificate | genuine_signature]) + b'\nbWFj\nbWFj\n\n\nbWFk'


def main():
    write('classic_framing', classic_framing())
    write('session_cipher', session_cipher())
    write('data_client', data_client())
    write('discovery', discovery())
    write('device_certificate', device_certificate())
    # The admin channel carries long messages as well (encrypted sendMessage texts).
    long_message = (b'<Kavro><Action command="sendMessage" message="' +
                    base64.b64encode(hashlib.sha256(b'long').digest() * 384) + b'"/></Kavro>')
    # Coverage cannot lead the fuzzer to more entity references (Qt's XML reader is not instrumented,
    # and a seed that adds no coverage is hardly ever mutated), so the seed itself is the slow document:
    # 2,400 references take longer than the time limit wherever a DTD is parsed.
    write('classic_admin', [dtd_document(1), dtd_document(2400), long_message])
    write('classic_core', [dtd_document(10, 4000, 'setPrefix', 'prefix')])


if __name__ == '__main__':
    main()
