"""What a browser's noVNC page sees: a VNC (RFB 3.8) client over websockify's WebSocket that
reads the screen's pixels and sends pointer events, as the page does."""

import struct

import websocket


class VncView:
    def __init__(self, url, timeout=10):
        self.ws = websocket.create_connection(url, subprotocols=["binary"], timeout=timeout)
        self.buffer = bytearray()
        version = self.read(12)
        if not version.startswith(b"RFB 003."):
            raise RuntimeError(f"not a VNC server: {version!r}")
        self.send(b"RFB 003.008\n")
        count = self.read(1)[0]
        types = self.read(count)
        if 1 not in types:  # None: the server asks for no password, as it is on loopback only
            raise RuntimeError(f"the VNC server wants authentication ({list(types)})")
        self.send(b"\x01")
        if struct.unpack(">I", self.read(4))[0] != 0:
            raise RuntimeError("the VNC server refused the connection")
        self.send(b"\x01")  # shared: the user's own browser may be connected too
        self.width, self.height = struct.unpack(">HH", self.read(4))
        self.read(16)
        self.name = self.read(struct.unpack(">I", self.read(4))[0]).decode()
        # 32 bits a pixel, little-endian, red in bits 16-23; raw encoding only.
        self.send(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
        self.send(struct.pack(">BxHi", 2, 1, 0))

    def send(self, data):
        self.ws.send_binary(data)

    def read(self, n):
        while len(self.buffer) < n:
            self.buffer.extend(self.ws.recv())
        data = bytes(self.buffer[:n])
        del self.buffer[:n]
        return data

    def pixels(self, left, top, width, height):
        """The rectangle as rows of (r, g, b), from a full (not incremental) update."""
        self.send(struct.pack(">BBHHHH", 3, 0, left, top, width, height))
        rows = [[(0, 0, 0)] * width for _ in range(height)]
        while True:
            kind = self.read(1)[0]
            if kind == 2:  # bell
                continue
            if kind == 3:  # cut text
                self.read(3)
                self.read(struct.unpack(">I", self.read(4))[0])
                continue
            if kind != 0:
                raise RuntimeError(f"unexpected VNC message {kind}")
            self.read(1)
            for _ in range(struct.unpack(">H", self.read(2))[0]):
                x, y, w, h, encoding = struct.unpack(">HHHHi", self.read(12))
                if encoding != 0:
                    raise RuntimeError(f"unexpected encoding {encoding}")
                data = self.read(w * h * 4)
                for j in range(h):
                    for i in range(w):
                        b, g, r = data[(j * w + i) * 4:(j * w + i) * 4 + 3]
                        if 0 <= y + j - top < height and 0 <= x + i - left < width:
                            rows[y + j - top][x + i - left] = (r, g, b)
            return rows

    def pointer(self, x, y, buttons=0):
        self.send(struct.pack(">BBHH", 5, buttons, x, y))

    def close(self):
        self.ws.close()
