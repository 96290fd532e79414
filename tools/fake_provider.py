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
provider are shown as they are. `--varied-guide` makes the guide span five days with Persian
and Arabic titles, categories, gaps and one channel without programmes, for the TV guide grid.

Catch-up: every third channel keeps `--archive-days` days (0: none) and answers
`get_simple_data_table` (the third programme of each channel is said to be gone from the archive). The
archive forms named by `--archive-forms` (of ts, hls, timeshifts, php; by default hls and php,
so that a player has to fall back past the first) answer for a START that is a programme's
start on the server's wall clock (`--timezone`, as the account answer tells it), and 404
otherwise: a player that writes START in another zone is refused, as real servers do.
Not a test fixture: tests start servers of their own.
"""

import argparse
import base64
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
from zoneinfo import ZoneInfo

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
                              "category_id": str(1 + i % len(LIVE_GROUPS)),
                              "tv_archive": 1 if options.archive_days and i % 3 == 0 else 0,
                              "tv_archive_duration": options.archive_days if i % 3 == 0 else 0})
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

    def programmes(self, index):
        """(slot, start, stop) of a channel's programmes, in UTC."""
        now = dt.datetime.now(dt.timezone.utc).replace(minute=0, second=0, microsecond=0)
        varied = self.options.varied_guide
        start = now - dt.timedelta(hours=6 if varied else 3)
        for slot in range(24 * 5 if varied else 24):
            stop = start + dt.timedelta(minutes=30 * (1 + (index + slot) % 3))
            yield slot, start, stop
            start = stop

    def guide(self):
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<tv>"]
        for channel in self.live:
            lines.append(f'<channel id="{channel["epg_channel_id"]}"><display-name>x</display-name></channel>')
        varied = self.options.varied_guide
        persian = ["اخبار شب", "فیلم سینمایی: راز جزیره", "ورزش و جوانان", "کودک و نوجوان", "گفتگوی ویژه"]
        arabic = ["نشرة الأخبار", "فيلم السهرة", "مباراة الدوري", "برامج الأطفال", "حوار مفتوح"]
        categories = ["News", "Movie", "Sports", "Kids", "Talk"]
        for index, channel in enumerate(self.live):
            if varied and index == 5:
                continue  # a channel the guide says nothing about
            for slot, start, stop in self.programmes(index):
                fmt = "%Y%m%d%H%M%S +0000"
                title, category = f"Programme {slot + 1} on {index + 1}", ""
                if varied:
                    if (slot + index) % 7 == 6:
                        continue  # a gap in the guide
                    kind = (index + slot) % len(categories)
                    if index % 3 == 1:
                        title = persian[kind]
                    elif index % 3 == 2:
                        title = arabic[kind]
                    category = f"<category>{categories[kind]}</category>"
                lines.append(f'<programme start="{start.strftime(fmt)}" stop="{stop.strftime(fmt)}" '
                             f'channel="{channel["epg_channel_id"]}"><title>{title}</title>{category}'
                             f'<desc>What is on, told in a sentence.</desc></programme>')
        lines.append("</tv>")
        return "\n".join(lines).encode()

    def channel_of(self, stream_id):
        for index, channel in enumerate(self.live):
            if str(channel["stream_id"]) == str(stream_id):
                return index, channel
        return None, None

    def archive_table(self, stream_id):
        index, channel = self.channel_of(stream_id)
        if channel is None or not channel["tv_archive"]:
            return {"epg_listings": []}
        listings = []
        now = dt.datetime.now(dt.timezone.utc)
        for slot, start, stop in self.programmes(index):
            title = f"Programme {slot + 1} on {index + 1}"
            listings.append({"title": base64.b64encode(title.encode()).decode(),
                             "start_timestamp": str(int(start.timestamp())),
                             "stop_timestamp": str(int(stop.timestamp())),
                             "now_playing": 1 if start <= now < stop else 0,
                             "has_archive": 0 if slot == 2 else (1 if start <= now else 0)})
        return {"epg_listings": listings}

    def archived(self, stream_id, start_text):
        """Whether a programme of the channel starts at START on the server's wall clock."""
        index, channel = self.channel_of(stream_id)
        if channel is None or not channel["tv_archive"]:
            return False
        try:
            wall = dt.datetime.strptime(start_text, "%Y-%m-%d:%H-%M").replace(tzinfo=self.options.zone)
        except ValueError:
            return False
        for slot, start, stop in self.programmes(index):
            if start == wall.astimezone(dt.timezone.utc) and slot != 2:
                return start <= dt.datetime.now(dt.timezone.utc)
        return False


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
                                               "timezone": self.server.options.timezone,
                                               "timestamp_now": int(time.time())}},
                "get_simple_data_table": lambda: catalogue.archive_table(query.get("stream_id")),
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
        archive = self.archive_request(url.path, query, parts)
        if archive is not None:
            form, stream_id, start = archive
            if form not in self.server.options.archive_forms or not catalogue.archived(stream_id, start):
                return self.send_error(404)
            if form == "hls":
                playlist = (f"#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:{self.server.options.seconds}\n"
                            f"#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:{self.server.options.seconds},\n"
                            f"/live/{USER}/{PASSWORD}/{stream_id}.ts\n#EXT-X-ENDLIST\n")
                return self.send_bytes(playlist.encode(), "application/vnd.apple.mpegurl")
            return self.send_file(media / "live.ts", "video/mp2t")
        if len(parts) == 4 and parts[0] in ("live", "movie", "series") and parts[1:3] == [USER, PASSWORD]:
            if parts[0] == "live":
                return self.send_file(media / "live.ts", "video/mp2t")
            return self.send_file(media / "film.mkv", "video/x-matroska")
        self.send_error(404)


def archive_request_of(path, query, parts):
    """(form, stream id, START) of an archive address, or None."""
    if path == "/streaming/timeshift.php":
        if query.get("username") == USER and query.get("password") == PASSWORD:
            return "php", query.get("stream", ""), query.get("start", "")
        return None
    if len(parts) == 6 and parts[0] == "timeshift" and parts[1:3] == [USER, PASSWORD]:
        stream, _, extension = parts[5].partition(".")
        return ("hls" if extension == "m3u8" else "ts"), stream, parts[4]
    if len(parts) == 6 and parts[0] == "timeshifts" and parts[1:3] == [USER, PASSWORD]:
        return "timeshifts", parts[4], parts[5].rsplit(".", 1)[0]
    return None


Handler.archive_request = staticmethod(archive_request_of)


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
    parser.add_argument("--varied-guide", action="store_true",
                        help="a guide over days, with Persian and Arabic titles, categories, gaps and a "
                             "channel without programmes")
    parser.add_argument("--slow-first-byte", type=float, default=0.0)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--timezone", default="UTC", help="the server's clock, as its account answer tells it")
    parser.add_argument("--archive-days", type=int, default=3)
    parser.add_argument("--archive-forms", default="hls,php")
    options = parser.parse_args()
    options.zone = ZoneInfo(options.timezone)
    options.archive_forms = set(options.archive_forms.split(","))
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
