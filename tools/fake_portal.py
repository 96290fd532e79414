#!/usr/bin/env python3
"""A local middleware portal (a MAG set-top box portal) for looking at the screens by hand.

    tools/fake_portal.py [--port 8812] [--media DIR] [--channels 30] [--films 40] [--series 6]
                         [--mac 00:1A:79:00:00:01]

Serves on 127.0.0.1 only, under /stalker_portal: the portal API
(/stalker_portal/server/load.php, after the address rule has tried portal.php first),
the handshake and its token, the device's profile, live genres and channels, film
categories with their pages (series among the films), create_link with "ffmpeg " in
front, and a guide around the current time (get_epg_info). Every item plays the media
tools/fake_provider.py makes. Add it with the portal address and the MAC:

    build/bin/kivo-cli profile add portal "Box" http://127.0.0.1:8812/stalker_portal/c/ 00:1A:79:00:00:01

Any other MAC is not known to it. Not a test fixture: tests start servers of their own.
"""

import argparse
import json
import os
import pathlib
import shutil
import sys
import time
import urllib.parse
from http.server import ThreadingHTTPServer

import fake_provider

GENRES = ["News", "Sports", "Movies", "Kids", "Music"]
FILM_CATEGORIES = ["Action", "Comedy", "Drama", "Shows"]
PAGE = 14


class Portal:
    def __init__(self, options):
        self.options = options
        base = f"http://127.0.0.1:{options.port}"
        colours = len(fake_provider.COLOURS)
        self.channels = [{"id": str(100 + i), "name": f"Portal channel {i + 1}", "number": str(i + 1),
                          "cmd": f"ffmpeg http://localhost/ch/{100 + i}_", "tv_genre_id": str(1 + i % len(GENRES)),
                          "logo": f"/pictures/{i % colours}.png", "xmltv_id": "",
                          "tv_archive": 0, "tv_archive_duration": 0} for i in range(options.channels)]
        self.vod = {str(10 + c): [] for c in range(len(FILM_CATEGORIES))}
        for i in range(options.films):
            category = str(10 + i % (len(FILM_CATEGORIES) - 1))
            self.vod[category].append({"id": str(5000 + i), "name": f"Portal film {i + 1}", "cmd": f"/media/{5000 + i}.mkv",
                                       "screenshot_uri": f"{base}/pictures/{i % colours}.png",
                                       "rating_imdb": f"{5 + i % 5}.{i % 10}", "year": str(2000 + i % 25),
                                       "description": "A film made of test pictures.", "is_series": "0"})
        shows = str(10 + len(FILM_CATEGORIES) - 1)
        for i in range(options.series):
            self.vod[shows].append({"id": str(8000 + i), "name": f"Portal series {i + 1}", "cmd": f"/media/{8000 + i}.mkv",
                                    "screenshot_uri": f"{base}/pictures/{i % colours}.png", "rating_imdb": "7.5",
                                    "year": "2024", "description": "A series made of test pictures.",
                                    "is_series": "1", "series": list(range(1, 7))})

    def epg(self, hours):
        now = int(time.time()) // 3600 * 3600
        data = {}
        for index, channel in enumerate(self.channels):
            start = now - 3 * 3600
            programmes = []
            while start < now + hours * 3600:
                stop = start + 1800 * (1 + (index + len(programmes)) % 3)
                programmes.append({"name": f"Programme {len(programmes) + 1} on {index + 1}",
                                   "descr": "What is on, told in a sentence.",
                                   "start_timestamp": start, "stop_timestamp": stop})
                start = stop
            data[channel["id"]] = programmes
        return {"data": data}


class Handler(fake_provider.Handler):
    server_version = "FakePortal/1"

    def send_js(self, value):
        self.send_json({"js": value})

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        portal: Portal = self.server.portal
        media: pathlib.Path = self.server.options.media
        if url.path == "/stalker_portal/server/load.php":
            if f"mac={self.server.options.mac}" not in self.headers.get("Cookie", ""):
                return self.send_js({})
            action = query.get("action")
            if action == "handshake":
                return self.send_js({"token": "FAKETOKEN"})
            if self.headers.get("Authorization") != "Bearer FAKETOKEN":
                return self.send_bytes(b"Authorization failed.", "text/html")
            if action == "get_profile":
                return self.send_js({"id": "1", "name": "box", "blocked": "0", "status": 0,
                                     "end_date": "2099-12-31 00:00:00"})
            if action == "get_genres":
                return self.send_js([{"id": "*", "title": "All"}] +
                                    [{"id": str(1 + i), "title": g} for i, g in enumerate(GENRES)])
            if action == "get_all_channels":
                return self.send_js({"total_items": len(portal.channels), "data": portal.channels})
            if action == "get_categories":
                return self.send_js([{"id": "*", "title": "All"}] +
                                    [{"id": str(10 + i), "title": c} for i, c in enumerate(FILM_CATEGORIES)])
            if action == "get_ordered_list":
                items = portal.vod.get(query.get("category", ""), [])
                page = max(1, int(query.get("p", "1") or 1))
                return self.send_js({"total_items": len(items), "max_page_items": PAGE,
                                     "data": items[(page - 1) * PAGE:page * PAGE]})
            if action == "get_epg_info":
                return self.send_js(portal.epg(int(query.get("period", "24") or 24)))
            if action == "create_link":
                kind = "live" if query.get("type") == "itv" else "vod"
                return self.send_js({"id": "1", "cmd": f"ffmpeg http://127.0.0.1:{self.server.options.port}/play/{kind}"})
            return self.send_js([])
        if url.path.startswith("/stalker_portal/portal.php"):
            return self.send_error(404)
        if url.path.startswith("/pictures/") or url.path.startswith("/stalker_portal/pictures/"):
            index = url.path.rsplit("/", 1)[-1].split(".")[0]
            picture = media / f"picture{index}.png"
            return self.send_file(picture, "image/png") if picture.exists() else self.send_error(404)
        if url.path == "/play/live":
            return self.send_file(media / "live.ts", "video/mp2t")
        if url.path == "/play/vod":
            return self.send_file(media / "film.mkv", "video/x-matroska")
        self.send_error(404)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8812)
    parser.add_argument("--media", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("TMPDIR", "/tmp")) / "kivo-fake-provider")
    parser.add_argument("--seconds", type=int, default=90, help="length of the media")
    parser.add_argument("--channels", type=int, default=30)
    parser.add_argument("--films", type=int, default=40)
    parser.add_argument("--series", type=int, default=6)
    parser.add_argument("--mac", default="00:1A:79:00:00:01")
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    options.slow_first_byte = 0.0
    if not shutil.which("ffmpeg"):
        sys.exit("fake_portal: ffmpeg is needed to make the media")
    fake_provider.make_media(options.media, options.seconds)
    server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.options = options
    server.portal = Portal(options)
    print(f"fake portal on http://127.0.0.1:{options.port}/stalker_portal/c/ (MAC {options.mac})", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
