#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Lays out the screens of a TigerVNC Xvnc side by side, as a VNC viewer with several monitors
would: an RFB SetDesktopSize (ExtendedDesktopSize) request, which Xvnc answers with one RandR
output per screen, so window managers see real monitors. Run again to add, drop or resize them.
Usage: xvnc_screens.py <rfb port or unix socket> WxH [WxH ...]   (Xvnc with -SecurityTypes None)
Exits 0 once the server has taken the layout, 1 when it refused it."""
import socket
import struct
import sys

EXTENDED_DESKTOP_SIZE = -308
SET_DESKTOP_SIZE = 251


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise SystemExit("the VNC server closed the connection")
        data += chunk
    return data


def skip_rectangle_data(sock, encoding, width, height):
    """Only the pseudo-encodings this client asked for carry data it must step over."""
    if encoding == EXTENDED_DESKTOP_SIZE:
        count = read_exactly(sock, 4)[0]
        read_exactly(sock, 16 * count)
    elif encoding == 0:
        read_exactly(sock, width * height * 4)


def main():
    where = sys.argv[1]
    screens = [tuple(int(n) for n in arg.split("x")) for arg in sys.argv[2:]]
    if where.isdigit():
        sock = socket.create_connection(("127.0.0.1", int(where)), timeout=10)
    else:
        sock = socket.socket(socket.AF_UNIX)
        sock.settimeout(10)
        sock.connect(where)
    read_exactly(sock, 12)
    sock.sendall(b"RFB 003.008\n")
    types = read_exactly(sock, read_exactly(sock, 1)[0])
    if 1 not in types:
        raise SystemExit("the server wants a password: start Xvnc with -SecurityTypes None")
    sock.sendall(b"\x01")
    if struct.unpack(">I", read_exactly(sock, 4))[0] != 0:
        raise SystemExit("the server refused the connection")
    sock.sendall(b"\x01")  # shared: other viewers stay
    init = read_exactly(sock, 24)
    read_exactly(sock, struct.unpack(">I", init[20:24])[0])
    # 32-bit true colour, so raw rectangles have a known size.
    sock.sendall(struct.pack(">BxxxBBBBHHHBBBxxx", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
    encodings = [0, EXTENDED_DESKTOP_SIZE]
    sock.sendall(struct.pack(">BxH", 2, len(encodings)) + b"".join(struct.pack(">i", e) for e in encodings))
    width = sum(w for w, _ in screens)
    height = max(h for _, h in screens)
    request = struct.pack(">BxHHBx", SET_DESKTOP_SIZE, width, height, len(screens))
    x = 0
    for number, (w, h) in enumerate(screens, 1):
        request += struct.pack(">IHHHHI", number, x, 0, w, h, 0)
        x += w
    sock.sendall(request)
    sock.sendall(struct.pack(">BBHHHH", 3, 1, 0, 0, 1, 1))
    # The answer is an ExtendedDesktopSize rectangle whose x says why (1: this client's request)
    # and whose y is the result (0: taken).
    while True:
        kind = read_exactly(sock, 1)[0]
        if kind != 0:
            if kind == 2:  # bell
                continue
            if kind == 3:  # cut text
                read_exactly(sock, 3)
                read_exactly(sock, struct.unpack(">I", read_exactly(sock, 4))[0])
                continue
            raise SystemExit("unexpected message %d from the server" % kind)
        read_exactly(sock, 1)
        for _ in range(struct.unpack(">H", read_exactly(sock, 2))[0]):
            rx, ry, rw, rh, encoding = struct.unpack(">HHHHi", read_exactly(sock, 12))
            if encoding == EXTENDED_DESKTOP_SIZE and rx == 1:
                sock.close()
                if ry != 0:
                    sys.exit("the server refused the layout (%d)" % ry)
                return
            skip_rectangle_data(sock, encoding, rw, rh)


if __name__ == "__main__":
    main()
