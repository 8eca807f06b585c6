#!/usr/bin/env python3
"""Scripted loopback peer for the connection tests, written with the standard library only.

Usage: peer.py tcp | udp | relay TARGET_PORT

Prints "PORT <n>" once listening on 127.0.0.1, then obeys one command per line on stdin and answers
each with one line on stdout:
  send HEX [PORT]   send the bytes (udp: as one datagram to 127.0.0.1:PORT)       -> OK
  recv N            tcp: read exactly N bytes                                     -> DATA HEX | EOF
  recv              udp: read one datagram                                        -> DATA HEX FROMPORT
  drain SECONDS     tcp: read everything that arrives within the time             -> DATA HEX
  silent SECONDS    tcp: read nothing for the time, then report whether it is open -> OPEN | EOF
  close             close the connection                                           -> OK
Reads time out after 10 s (-> TIMEOUT).

relay mode accepts one client and connects it to 127.0.0.1:TARGET_PORT; bytes from the target reach
the client one byte per send. The command "flip" (-> OK) inverts the last byte of the next chunk from
the target, to damage a TLS record.
"""
import select
import socket
import sys
import time


def reply(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def recv_exactly(conn, n):
    data = b""
    conn.settimeout(10)
    while len(data) < n:
        try:
            chunk = conn.recv(n - len(data))
        except socket.timeout:
            return None
        if not chunk:
            return data if data else b""
        data += chunk
    return data


def tcp():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    reply("PORT %d" % server.getsockname()[1])
    server.settimeout(20)
    conn, _ = server.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        if cmd == "send":
            conn.sendall(bytes.fromhex(words[1]))
            reply("OK")
        elif cmd == "recv":
            data = recv_exactly(conn, int(words[1]))
            if data is None:
                reply("TIMEOUT")
            elif len(data) < int(words[1]):
                reply("EOF")
            else:
                reply("DATA " + data.hex())
        elif cmd == "drain":
            end = time.monotonic() + float(words[1])
            data = b""
            while True:
                left = end - time.monotonic()
                if left <= 0:
                    break
                ready, _, _ = select.select([conn], [], [], left)
                if ready:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            reply("DATA " + data.hex())
        elif cmd == "silent":
            time.sleep(float(words[1]))
            conn.setblocking(False)
            try:
                state = "EOF" if conn.recv(1 << 20, socket.MSG_PEEK) == b"" else "OPEN"
            except BlockingIOError:
                state = "OPEN"
            except OSError:
                state = "EOF"
            conn.setblocking(True)
            reply(state)
        elif cmd == "close":
            conn.close()
            reply("OK")
            return


def udp():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # no SO_REUSEADDR: holds the port exclusively
    sock.bind(("127.0.0.1", 0))
    reply("PORT %d" % sock.getsockname()[1])
    sock.settimeout(10)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "send":
            sock.sendto(bytes.fromhex(words[1]), ("127.0.0.1", int(words[2])))
            reply("OK")
        elif words[0] == "recv":
            try:
                data, sender = sock.recvfrom(65536)
                reply("DATA %s %d" % (data.hex(), sender[1]))
            except socket.timeout:
                reply("TIMEOUT")


def relay(target_port):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    reply("PORT %d" % server.getsockname()[1])
    server.settimeout(20)
    client, _ = server.accept()
    target = socket.create_connection(("127.0.0.1", target_port))
    for s in (client, target):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    flip_armed = False
    open_ends = {client: target, target: client}
    watched = [sys.stdin]
    while open_ends:
        ready, _, _ = select.select(list(open_ends) + watched, [], [], 30)
        if not ready:
            break
        for s in ready:
            if s is sys.stdin:
                line = sys.stdin.readline()
                if not line:
                    watched = []
                elif line.strip() == "flip":
                    flip_armed = True
                    reply("OK")
                continue
            data = s.recv(65536)
            other = open_ends.get(s)
            if not data:
                open_ends.pop(s, None)
                if other is not None:
                    try:
                        other.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                continue
            if s is target:
                out = bytearray(data)
                if flip_armed:
                    out[-1] ^= 0xFF
                    flip_armed = False
                for b in out:
                    try:
                        client.sendall(bytes([b]))
                    except OSError:
                        return
            else:
                try:
                    target.sendall(data)
                except OSError:
                    return


def main():
    mode = sys.argv[1]
    if mode == "tcp":
        tcp()
    elif mode == "udp":
        udp()
    elif mode == "relay":
        relay(int(sys.argv[2]))


if __name__ == "__main__":
    main()
