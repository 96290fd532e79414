#!/usr/bin/env python3
"""A local Xtream Codes provider for looking at the screens and trying the player by hand.

    tools/fake_provider.py [--port 8811] [--media DIR] [--channels 40] [--movies 60] [--series 12]
                           [--markup-names] [--slow-first-byte SECONDS]

Serves on 127.0.0.1 only: the account API (`/player_api.php`), a guide (`/xmltv.php`) with
programmes around the current time, logos and posters, and real media made once by ffmpeg
(a moving test picture with two audio tracks and an English subtitle track). Every live
channel, film and episode plays the same media. Log in with any server
`http://127.0.0.1:PORT`, user `demo`, password `demo`:

    build/bin/kivo-cli profile add xtream "Local" http://127.0.0.1:8811 demo --password-stdin <<< demo

`--markup-names` gives some channels names written as markup, to check that texts from a
provider are shown as they are. Not a test fixture: tests start servers of their own.
"""

import argparse
import datetime as dt
import json
import os
import pathlib
import shutil
import subprocess
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

USER = "demo"
PASSWORD = "demo"
LIVE_GROUPS = ["News", "Sports", "Movies", "Kids", "Music", "Documentary"]
MOVIE_GROUPS = ["Action", "Comedy", "Drama", "Family"]
SERIES_GROUPS = ["Crime", "Science fiction"]
COLOURS = ["#c0392b", "#2980b9", "#27ae60", "#8e44ad", "#d35400", "#16a085", "#2c3e50", "#f39c12"]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_media(folder: pathlib.Path, seconds: int) -> None:
    """Makes the media once; a later start reuses the folder."""
    folder.mkdir(parents=True, exist_ok=True)
    film = folder / "film.mkv"
    if not film.exists():
        srt = folder / "en.srt"
        with srt.open("w") as out:
            for i in range(seconds):
                out.write(f"{i + 1}\n00:{i // 60:02d}:{i % 60:02d},000 --> 00:{i // 60:02d}:{i % 60:02d},900\n"
                          f"An English subtitle line {i}\n\n")
        run("ffmpeg", "-hide_banner", "-y",
            "-f", "lavfi", "-i", f"testsrc2=size=1280x720:rate=25:duration={seconds}",
            "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
            "-f", "lavfi", "-i", f"sine=frequency=660:duration={seconds}",
            "-i", str(srt), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-b:a", "64k", "-c:s", "srt",
            "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=Main",
            "-metadata:s:a:1", "language=per", "-metadata:s:a:1", "title=Persian dub",
            "-metadata:s:s:0", "language=eng", str(film))
    live = folder / "live.ts"
    if not live.exists():
        run("ffmpeg", "-hide_banner", "-y", "-i", str(film), "-map", "0:v", "-map", "0:a:0",
            "-c", "copy", "-f", "mpegts", str(live))
    for index, colour in enumerate(COLOURS):
        picture = folder / f"picture{index}.png"
        if not picture.exists():
            run("ffmpeg", "-hide_banner", "-y", "-f", "lavfi", "-i", f"color=c={colour}:size=300x450",
                "-frames:v", "1", str(picture))


class Catalogue:
    def __init__(self, options):
        self.options = options
        self.live = []
        for i in range(options.channels):
            name = f"Channel {i + 1}"
            if options.markup_names and i % 5 == 1:
                name = '<b>BOLD</b><font color="#ff0000">RED</font> ' + name
            self.live.append({"num": i + 1, "name": name, "stream_type": "live", "stream_id": 1000 + i,
                              "stream_icon": f"http://127.0.0.1:{options.port}/pictures/{i % len(COLOURS)}.png",
                              "epg_channel_id": f"ch{i + 1}.local",
                              "category_id": str(1 + i % len(LIVE_GROUPS)), "tv_archive": 0})
        self.movies = [{"num": i + 1, "name": f"Film number {i + 1}", "stream_type": "movie",
                        "stream_id": 5000 + i, "container_extension": "mkv", "rating": f"{5 + i % 5}.{i % 10}",
                        "stream_icon": f"http://127.0.0.1:{options.port}/pictures/{i % len(COLOURS)}.png",
                        "category_id": str(10 + i % len(MOVIE_GROUPS))} for i in range(options.movies)]
        self.series = [{"num": i + 1, "name": f"Series {i + 1}", "series_id": 800 + i,
                        "cover": f"http://127.0.0.1:{options.port}/pictures/{i % len(COLOURS)}.png",
                        "plot": "A series made of test pictures, for looking at the screens.",
                        "rating": "7.5", "releaseDate": "2024-03-01",
                        "category_id": str(20 + i % len(SERIES_GROUPS))} for i in range(options.series)]

    @staticmethod
    def categories(names, first):
        return [{"category_id": str(first + i), "category_name": n, "parent_id": 0} for i, n in enumerate(names)]

    def series_info(self, series_id):
        episodes = {}
        for season in (1, 2):
            episodes[str(season)] = [{"id": str(90000 + series_id * 100 + season * 10 + e), "episode_num": e,
                                      "title": f"Episode {e}", "container_extension": "mkv", "season": season,
                                      "info": {"duration": "00:01:00", "plot": "An episode."}}
                                     for e in range(1, 5)]
        return {"info": {"name": f"Series {series_id - 799}", "plot": "A series made of test pictures."},
                "episodes": episodes}

    def guide(self):
        now = dt.datetime.now(dt.timezone.utc).replace(minute=0, second=0, microsecond=0)
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<tv>"]
        for channel in self.live:
            lines.append(f'<channel id="{channel["epg_channel_id"]}"><display-name>x</display-name></channel>')
        for index, channel in enumerate(self.live):
            start = now - dt.timedelta(hours=3)
            for slot in range(24):
                length = dt.timedelta(minutes=30 * (1 + (index + slot) % 3))
                stop = start + length
                fmt = "%Y%m%d%H%M%S +0000"
                lines.append(f'<programme start="{start.strftime(fmt)}" stop="{stop.strftime(fmt)}" '
                             f'channel="{channel["epg_channel_id"]}"><title>Programme {slot + 1} on '
                             f'{index + 1}</title><desc>What is on, told in a sentence.</desc></programme>')
                start = stop
        lines.append("</tv>")
        return "\n".join(lines).encode()


class Handler(BaseHTTPRequestHandler):
    server_version = "FakeProvider/1"

    def log_message(self, fmt, *args):
        if self.server.options.verbose:
            super().log_message(fmt, *args)

    def send_bytes(self, body: bytes, kind: str):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_json(self, value):
        self.send_bytes(json.dumps(value).encode(), "application/json")

    def send_file(self, path: pathlib.Path, kind: str):
        size = path.stat().st_size
        first, last = 0, size - 1
        ranged = self.headers.get("Range", "")
        if ranged.startswith("bytes="):
            a, _, b = ranged[6:].partition("-")
            first = int(a) if a else 0
            last = int(b) if b else size - 1
        if self.server.options.slow_first_byte:
            time.sleep(self.server.options.slow_first_byte)
        self.send_response(206 if ranged else 200)
        self.send_header("Content-Type", kind)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(last - first + 1))
        if ranged:
            self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
        self.end_headers()
        with path.open("rb") as f:
            f.seek(first)
            left = last - first + 1
            try:
                while left > 0:
                    chunk = f.read(min(65536, left))
                    if not chunk:
                        break
                    self.wfile.write(chunk)
                    left -= len(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        catalogue: Catalogue = self.server.catalogue
        media: pathlib.Path = self.server.options.media
        if url.path == "/player_api.php":
            if query.get("username") != USER or query.get("password") != PASSWORD:
                return self.send_json({"user_info": {"auth": 0}})
            action = query.get("action")
            answers = {
                None: lambda: {"user_info": {"auth": 1, "status": "Active", "username": USER,
                                             "max_connections": "1", "active_cons": "0"},
                               "server_info": {"url": "127.0.0.1", "port": str(self.server.options.port),
                                               "timezone": "UTC", "timestamp_now": int(time.time())}},
                "get_live_categories": lambda: Catalogue.categories(LIVE_GROUPS, 1),
                "get_vod_categories": lambda: Catalogue.categories(MOVIE_GROUPS, 10),
                "get_series_categories": lambda: Catalogue.categories(SERIES_GROUPS, 20),
                "get_live_streams": lambda: catalogue.live,
                "get_vod_streams": lambda: catalogue.movies,
                "get_series": lambda: catalogue.series,
                "get_series_info": lambda: catalogue.series_info(int(query.get("series_id", "800"))),
                "get_vod_info": lambda: {"info": {"plot": "A film made of test pictures.", "duration": "00:01:00"},
                                         "movie_data": {"stream_id": query.get("vod_id")}},
            }
            if action not in answers:
                return self.send_json([])
            return self.send_json(answers[action]())
        if url.path == "/xmltv.php":
            return self.send_bytes(catalogue.guide(), "application/xml")
        if url.path.startswith("/pictures/"):
            index = url.path.rsplit("/", 1)[-1].split(".")[0]
            picture = media / f"picture{index}.png"
            return self.send_file(picture, "image/png") if picture.exists() else self.send_error(404)
        parts = url.path.strip("/").split("/")
        if len(parts) == 4 and parts[0] in ("live", "movie", "series") and parts[1:3] == [USER, PASSWORD]:
            if parts[0] == "live":
                return self.send_file(media / "live.ts", "video/mp2t")
            return self.send_file(media / "film.mkv", "video/x-matroska")
        self.send_error(404)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8811)
    parser.add_argument("--media", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("TMPDIR", "/tmp")) / "kivo-fake-provider")
    parser.add_argument("--seconds", type=int, default=90, help="length of the media")
    parser.add_argument("--channels", type=int, default=40)
    parser.add_argument("--movies", type=int, default=60)
    parser.add_argument("--series", type=int, default=12)
    parser.add_argument("--markup-names", action="store_true")
    parser.add_argument("--slow-first-byte", type=float, default=0.0)
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    if not shutil.which("ffmpeg"):
        sys.exit("fake_provider: ffmpeg is needed to make the media")
    make_media(options.media, options.seconds)
    server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.options = options
    server.catalogue = Catalogue(options)
    print(f"fake provider on http://127.0.0.1:{options.port} (user {USER}, password {PASSWORD})", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
