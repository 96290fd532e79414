#!/usr/bin/env python3
"""Times how a live channel comes back from a fault, on the real engine in real time.

Serves a live HLS channel on 127.0.0.1 (a window of three 2 s segments that moves on
with the clock, over the test media's segments played in a loop), plays it with
`kivo-cli probe --live`, makes the source misbehave once, and prints when the fault
came, each reconnection and the first picture after it.

  scripts/live_fault_times.py KIND [--at SECONDS] [--for SECONDS] [--run SECONDS]

KIND: reset (the connection closes without an answer), stall (headers and a byte, then
nothing with the connection open), cut (half of the declared body, then the connection
closes), slow (every answer starts 5 s late, from the first request on).
The fault starts --at seconds after the first request (8) and lasts --for seconds (4),
so the source is healthy again by the time the player tries again.
Needs build/bin/kivo-cli and ffmpeg (the media is made as the tests make it).
"""
import argparse
import http.server
import json
import os
import select
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_media(folder):
    subprocess.run(["bash", os.path.join(ROOT, "tests/fixtures/make_player_media.sh"), folder], check=True)
    return [open(os.path.join(folder, "hls", "seg%02d.ts" % i), "rb").read() for i in range(6)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["reset", "stall", "cut", "slow"])
    parser.add_argument("--at", type=float, default=8)
    parser.add_argument("--for", dest="length", type=float, default=4)
    parser.add_argument("--run", type=float, default=30)
    args = parser.parse_args()
    segments = make_media(tempfile.mkdtemp())
    start = {"t": None}
    lock = threading.Lock()

    def now():
        with lock:
            if start["t"] is None:
                start["t"] = time.monotonic()
            return time.monotonic() - start["t"]

    def playlist():
        first = int(now() / 2)
        text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:%d\n" % first
        text += "#EXT-X-DISCONTINUITY-SEQUENCE:%d\n" % (first // 6)
        for n in range(first, first + 3):
            if n % 6 == 0 and n != first:
                text += "#EXT-X-DISCONTINUITY\n"
            text += "#EXTINF:2.0,\ns%d.ts\n" % n
        return text.encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_GET(self):
            t = now()
            if self.path.endswith(".m3u8"):
                body, kind = playlist(), "application/vnd.apple.mpegurl"
            else:
                body, kind = segments[int(self.path.rsplit("/", 1)[1][1:-3]) % 6], "video/mp2t"
            if args.kind == "slow":
                self.wait(5)
            elif args.at <= t < args.at + args.length:
                print("%7.2f source: %s" % (t, args.kind), flush=True)
                if args.kind == "reset":
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\0\0\0\0\0\0\0")
                    self.connection.close()
                    return
                self.head(body, kind)
                if args.kind == "stall":
                    self.wfile.write(body[:1])
                    self.wfile.flush()
                    self.wait(60)
                else:
                    self.wfile.write(body[: len(body) // 2])
                    self.wfile.flush()
                    self.connection.shutdown(socket.SHUT_RDWR)
                return
            try:
                self.head(body, kind)
                self.wfile.write(body)
            except OSError:
                pass

        def head(self, body, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()

        def wait(self, seconds):
            # Returns early when the player gives the request up.
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                if select.select([self.connection], [], [], 0.05)[0]:
                    try:
                        if self.connection.recv(1, socket.MSG_PEEK) == b"":
                            return
                    except OSError:
                        return

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/live/index.m3u8" % server.server_address[1]
    probe = subprocess.Popen(
        [os.path.join(ROOT, "build/bin/kivo-cli"), "probe", url, "--live", "--seconds", str(int(args.run))],
        stdout=subprocess.PIPE, text=True)
    playing = False
    for line in probe.stdout:
        event = json.loads(line)["event"]
        if event["type"] == "reconnecting":
            print("%7.2f player: Reconnecting… (%d)" % (now(), event["attempt"]), flush=True)
            playing = False
        elif event["type"] == "error":
            print("%7.2f player: %s" % (now(), event["message"]), flush=True)
        elif event["type"] == "state" and event["playing"] != playing:
            playing = event["playing"]
            print("%7.2f player: %s" % (now(), "playing" if playing else "not playing"), flush=True)
    probe.wait()
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
