#!/usr/bin/env python3
"""Writes the large seed inputs that are not kept in the repository.

Usage: make_seeds.py OUTDIR

OUTDIR/<target>/ gets documents of a few hundred kilobytes, shaped like real
providers' answers: they reach the parsers' paths that only long inputs take (many
blocks and lanes of a guide, growing tables of a playlist). Same output on every run.
"""
import gzip
import json
import os
import random
import sys

NAMES = ["Silent Harbor", "Crimson Night", "شبکه خبر", "الجزيرة", "Первый канал", "Haber Türk",
         "Golden Road", "Paper Moon", "Iron Crown", "ورزش"]


def write(out, target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def m3u(rnd, entries):
    lines = ['#EXTM3U x-tvg-url="http://127.0.0.1/guide.xml"']
    for i in range(entries):
        name = f"{rnd.choice(NAMES)} {i}"
        kind = rnd.random()
        if kind < 0.3:
            lines.append(f'#EXTINF:-1 tvg-id="c{i}" tvg-logo="http://127.0.0.1/l/{i}.png" '
                         f'group-title="{rnd.choice(NAMES)}",{name}')
            lines.append(f"http://127.0.0.1/live/u/p/{i}.ts")
        elif kind < 0.6:
            lines.append(f'#EXTINF:-1 group-title="Movies {i % 7}",{name} ({1990 + i % 30})')
            lines.append(f"http://127.0.0.1/movie/u/p/{i}.mkv")
        else:
            lines.append(f'#EXTINF:-1 group-title="Series",{rnd.choice(NAMES)} S{i % 5 + 1:02}E{i % 23 + 1:02}')
            lines.append(f"http://127.0.0.1/series/u/p/{i}.mp4")
    return "\r\n".join(lines) + "\r\n"


def xmltv(rnd, channels, per_channel):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<!DOCTYPE tv SYSTEM "xmltv.dtd">', "<tv>"]
    for c in range(channels):
        out.append(f'  <channel id="ch{c}"><display-name lang="en">{rnd.choice(NAMES)}</display-name></channel>')
    for c in range(channels):
        hour = 0
        for p in range(per_channel):
            start = f"202405{1 + hour // 24:02}{hour % 24:02}0000 +0{rnd.choice([0, 1, 3])}00"
            hour += 1
            stop = f"202405{1 + hour // 24:02}{hour % 24:02}0000 +0000"
            out.append(f'  <programme start="{start}" stop="{stop}" channel="ch{c}">'
                       f'<title lang="fa">{rnd.choice(NAMES)} &amp; {p}</title>'
                       f'<desc>{"x" * rnd.randint(10, 300)}</desc></programme>')
    out.append("</tv>")
    return "\n".join(out) + "\n"


def xtream_list(rnd, count, kind):
    items = []
    for i in range(count):
        item = {"num": i + 1, "name": f"{rnd.choice(NAMES)} {i}", "category_id": str(i % 9 + 1),
                "added": str(1560000000 + i), "rating": rnd.choice(["7.2", 7.2, "", None])}
        if kind == "series":
            item.update({"series_id": 5000 + i, "cover": f"http://127.0.0.1/c/{i}.jpg"})
        else:
            item.update({"stream_id": 10000 + i, "stream_icon": f"http://127.0.0.1/i/{i}.png",
                         "container_extension": "mkv"})
        items.append(item)
    return json.dumps(items, separators=(",", ":")).replace("/", "\\/")


def main():
    out = sys.argv[1]
    rnd = random.Random(7)
    write(out, "m3u", "generated.m3u", m3u(rnd, 3000))
    guide = xmltv(rnd, 40, 30)
    write(out, "xmltv", "generated.xml", guide)
    write(out, "xmltv", "generated.xml.gz", gzip.compress(guide.encode(), mtime=0))
    categories = json.dumps([{"category_id": str(i), "category_name": f"Group {i}"} for i in range(1, 10)])
    for mode, kind in enumerate(["live", "movies", "series"]):
        body = xtream_list(rnd, 600, kind)
        write(out, "xtream", f"generated-{kind}", bytes([mode]) + categories.encode() + b"\0" + body.encode())
        if kind == "movies":
            write(out, "json_list", "generated.json", body)
    # Names with markup and the control characters the cleaning drops, raw and escaped.
    rich = '<b>BOLD</b><font color=\\"#ff0000\\">RED</font><img src=\\"http://127.0.0.1:9/beacon.png\\">'
    rich_list = ('[{"stream_id":1,"name":"' + rich + '\\u0000\\u202e\x7f\u0085\u2066","category_id":"1"},'
                 '{"stream_id":2,"name":"شبکه\u200cها\\n","category_id":"2"}]')
    rich_categories = '[{"category_id":"1","category_name":"<i>News</i>\\u202b"},{"category_id":"2","category_name":"فارسی"}]'
    write(out, "xtream", "rich-names", bytes([0]) + rich_categories.encode() + b"\0" + rich_list.encode())


if __name__ == "__main__":
    main()
