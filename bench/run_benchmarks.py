#!/usr/bin/env python3
"""Kivo Player's benchmarks in one run: every figure with its target, the peers' figure
where the benchmark has one, and the command that reproduces it.

    run_benchmarks.py --build DIR [--quick] [--all] [--markdown FILE] [--list | --check] [NAME ...]

`./kivo bench` builds the program and calls this. NAME picks benchmarks (see --list); with
none, every benchmark but the slow ones runs (--all: those too). --quick runs fewer rounds (a rough look, not
figures to record). Inputs come from the generators in the shared bench folder and are made
once into $KIVO_BENCH_DIR (/tmp/kivo-bench); the peer parsers are installed once into
$KIVO_BENCH_PEERS (/tmp/kivo-bench-peers) with npm, as that folder's README says.
Timings on shared machines drift between runs: compare a figure with its peer measured in
the same run, never with another run's.
"""
import argparse
import datetime
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_wall  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"]


class Row:
    def __init__(self, bench, figure, value, target="", met=None, peer="", ratio="", command=""):
        self.bench, self.figure, self.value, self.target = bench, figure, value, target
        self.met, self.peer, self.ratio, self.command = met, peer, ratio, command

    def status(self):
        return "" if self.met is None else ("met" if self.met else "MISSED")


class Context:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.bin = os.path.join(self.build, "bin")
        self.cli = os.path.join(self.bin, "kivo-cli")
        self.shared = os.path.abspath(args.shared) if args.shared else find_shared()
        self.data = os.environ.get("KIVO_BENCH_DIR", "/tmp/kivo-bench")
        self.peers = os.environ.get("KIVO_BENCH_PEERS", "/tmp/kivo-bench-peers")
        self.quick = args.quick
        self.peers_ready = None

    # The command as it is shown: the folders named by the legend above the table.
    def shown(self, command):
        text = command if isinstance(command, str) else " ".join(shlex.quote(a) for a in command)
        for path, name in ((self.bin, "$B"), (self.shared, "$S"),
                           (self.data, "$D"), (self.peers, "$P"), (ROOT + "/", "")):
            text = text.replace(path, name)
        return text

    def legend(self):
        def near(path):
            return os.path.relpath(path, ROOT) if path.startswith(ROOT + "/") else path
        return (f"$B = {near(self.bin)}, $S = {self.shared} (shared bench folder), "
                f"$D = {self.data} (generated inputs), $P = {self.peers} (peer parsers)")

    def runs(self, full, quick):
        return quick if self.quick else full


def find_shared():
    """The shared bench folder: $KIVO_BENCH_SHARED, or shared/bench beside a parent folder."""
    if os.environ.get("KIVO_BENCH_SHARED"):
        return os.environ["KIVO_BENCH_SHARED"]
    folder = ROOT
    while folder != os.path.dirname(folder):
        folder = os.path.dirname(folder)
        candidate = os.path.join(folder, "shared", "bench")
        if os.path.isfile(os.path.join(candidate, "gen_xtream.py")):
            return candidate
    sys.exit("no shared bench folder found: set KIVO_BENCH_SHARED to the folder with gen_xtream.py")


# --- inputs and peers ------------------------------------------------------------------

def generated(ctx, name, generator, *arguments):
    """The input NAME in the data folder, generated once."""
    path = os.path.join(ctx.data, name)
    marker = path if not os.path.isdir(path) else os.path.join(path, "get_vod_streams.json")
    if not os.path.exists(marker):
        os.makedirs(ctx.data, exist_ok=True)
        print(f"  generating {name} ...", file=sys.stderr, flush=True)
        subprocess.run([sys.executable, os.path.join(ctx.shared, generator), *arguments, path], check=True,
                       stdout=subprocess.DEVNULL)
    return path


def generated_guide(ctx, name, channels, days, gzip=False):
    """A guide, generated again each UTC day: its programmes are placed around the day it is
    made, and the guide keeps only those in a window around now."""
    path = os.path.join(ctx.data, name)
    if not os.path.exists(path) or not same_day(path):
        os.makedirs(ctx.data, exist_ok=True)
        print(f"  generating {name} ...", file=sys.stderr, flush=True)
        subprocess.run([sys.executable, os.path.join(ctx.shared, "gen_xmltv.py"), str(channels), str(days), path]
                       + (["--gzip"] if gzip else []), check=True, stdout=subprocess.DEVNULL)
    return path


def same_day(path):
    made = datetime.datetime.fromtimestamp(os.path.getmtime(path), datetime.timezone.utc).date()
    return made == datetime.datetime.now(datetime.timezone.utc).date()


def xtream_dir(ctx):
    return generated(ctx, "xtream", "gen_xtream.py")


def peers_ready(ctx):
    """The npm peers, installed into their scratch folder on first use."""
    if ctx.peers_ready is None:
        marker = os.path.join(ctx.peers, "node_modules", "m3u-parser-generator")
        if not os.path.isdir(marker) and shutil.which("npm"):
            print("  installing the peer parsers with npm ...", file=sys.stderr, flush=True)
            os.makedirs(ctx.peers, exist_ok=True)
            shutil.copy(os.path.join(ctx.shared, "peers", "package.json"), ctx.peers)
            subprocess.run(["npm", "install", "--no-audit", "--no-fund"], cwd=ctx.peers,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ctx.peers_ready = os.path.isdir(marker) and shutil.which("node") is not None
    return ctx.peers_ready


def node_env(ctx):
    return dict(os.environ, PEERS_DIR=ctx.peers)


# --- running ---------------------------------------------------------------------------

def run(command, display=False, timeout=900):
    """Runs a benchmark; its stdout's lines."""
    full = (XVFB if display else []) + command
    proc = subprocess.run(full, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout)
    if proc.returncode != 0:
        raise RuntimeError(f"failed ({proc.returncode}): {' '.join(full)}\n{proc.stderr[-2000:]}")
    return proc.stdout.splitlines()


def json_lines(lines):
    """Every JSON object a benchmark printed, merged (later keys win), plus the list of them."""
    objects = [json.loads(line) for line in lines if line.startswith("{")]
    merged = {}
    for obj in objects:
        merged.update(obj)
    return merged, objects


def at_least(value, floor):
    return value >= floor


def side_by_side(ctx, bench, figure, kivo, peer_name, peer, target, env=None, runs=5):
    """One whole-process comparison through compare_wall: kivo's median against the peer's."""
    runs = ctx.runs(runs, 3)
    named = [("kivo", kivo)] + ([("peer", peer)] if peer else [])
    shown = ("PEERS_DIR=$P " if peer and env else "") + f"bench/compare_wall.py --runs {runs} " + " ".join(
        shlex.quote(f"{name}={ctx.shown(command)}") for name, command in named)
    figures = compare_wall.compare(named, runs, env)
    median, low, high, rss = figures["kivo"]
    value = f"{median:.0f} ms ({low:.0f}-{high:.0f}), {rss} MB"
    if not peer:
        missing = "node peers not installed" if peer_name else ""
        return Row(bench, figure, value, f">= {target}x" if target else "", None, missing, "", shown)
    peer_median, _, _, peer_rss = figures["peer"]
    ratio = peer_median / median
    return Row(bench, figure, value, f">= {target}x", ratio >= target, f"{peer_name}: {peer_median:.0f} ms, {peer_rss} MB",
               f"{ratio:.2f}x", shown)


# --- the benchmarks --------------------------------------------------------------------

def bench_playlist(ctx):
    m3u = generated(ctx, "gen-100k.m3u", "gen_m3u.py", "100000")
    peer = f"node {ctx.shared}/peers/node_m3u.cjs m3u-parser-generator {m3u}" if peers_ready(ctx) else None
    rows = [side_by_side(ctx, "playlist import", "100 000-entry playlist (27 MB), whole process",
                         f"{ctx.cli} catalog m3u {m3u}", "node m3u-parser-generator", peer, 8, node_env(ctx), runs=11)]
    rows.append(side_by_side(ctx, "start-up", "kivo-cli start and exit (`catalog demo`)", f"{ctx.cli} catalog demo",
                             "", None, "", runs=11))
    return rows


def bench_guide(ctx):
    rows = []
    for name, gzip in (("gen-300ch-4d.xml", False), ("gen-300ch-4d.xml.gz", True)):
        guide = generated_guide(ctx, name, 300, 4, gzip)
        peer = f"python3 {ctx.shared}/py_xmltv.py {guide}"
        what = "gzip, 3.9 MB" if gzip else "28.9 MB"
        rows.append(side_by_side(ctx, "guide import", f"300 channels x 4 days ({what}), whole process",
                                 f"{ctx.cli} guide {guide}", "python iterparse", peer, 4, runs=11))
    return rows


def bench_guide_1g(ctx):
    guide = generated_guide(ctx, "gen-6000ch-7d.xml.gz", 6000, 7, True)
    command = ["/usr/bin/time", "-v", ctx.cli, "guide", guide]
    start = time.perf_counter()
    proc = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr).group(1)) // 1024
    return [Row("guide import", "1 GB guide (6000 channels x 7 days, gzip), peak memory", f"{rss} MB, {wall:.1f} s",
                "< 200 MB", rss < 200, command=ctx.shown(command))]


def bench_json(ctx):
    movies = os.path.join(xtream_dir(ctx), "get_vod_streams.json")
    peer = f"node {ctx.shared}/peers/node_json.cjs {movies}" if peers_ready(ctx) else None
    return [side_by_side(ctx, "Xtream JSON", "decode 60 000 movies (25 MB), whole process",
                         f"{ctx.bin}/bench_xtream_json decode {movies}", "node JSON.parse", peer, 4,
                         node_env(ctx), runs=11)]


def bench_xtream_load(ctx):
    rows = []
    for chunked in (False, True):
        command = [f"{ctx.bin}/bench_xtream_load", xtream_dir(ctx)] + (["--chunked"] if chunked else [])
        figures, _ = json_lines(run(command))
        how = "chunked" if chunked else "lengths given"
        work = figures["longest_ui_cpu_between_ticks_ms"]
        rows.append(Row("catalogue load", f"whole account over HTTP, {how}: longest UI-thread work between 10 ms ticks", f"{work:.1f} ms (load {figures['load_ms']:.0f} ms, longest "
                        f"gap {figures['longest_ui_tick_gap_ms']:.0f} ms)", "< 50 ms", work < 50,
                        command=ctx.shown(command)))
    return rows


def bench_kept(ctx):
    reps = ctx.runs(9, 5)
    command = [f"{ctx.bin}/bench_kept_load", xtream_dir(ctx), "decode", "--reps", str(reps)]
    f, _ = json_lines(run(command))
    shown = ctx.shown(command)
    ratio = f["ratio_median"]
    return [
        Row("kept load", f"the 105 000-row account kept ({f['file_mb']:.0f} MB file): load, median of {reps}",
            f"{f['kept_load_ms']['median']:.0f} ms (first {f['kept_load_ms']['first']:.0f})", command=shown),
        Row("kept load", "decoding its JSON / loading it kept", f"{f['json_decode_ms']['median']:.0f} ms / "
            f"{f['kept_load_ms']['median']:.0f} ms", ">= 10x", ratio >= 10, "", f"{ratio:.1f}x", shown),
        Row("kept load", "heap of the catalogue: kept / decoded", f"{f['heap_mb_kept']:.1f} / "
            f"{f['heap_mb_decoded']:.1f} MB", command=shown),
        Row("kept load", "writing the kept file (off the interface thread)", f"{f['kept_write_ms']:.0f} ms",
            command=shown),
    ]


def bench_start(ctx):
    reps = ctx.runs(7, 3)
    command = [f"{ctx.bin}/bench_kept_load", xtream_dir(ctx), "start", "--reps", str(reps)]
    f, _ = json_lines(run(command, display=True))
    shown = "xvfb-run -a -s '-screen 0 1920x1080x24' " + ctx.shown(command)
    ratio = f["ratio"]
    return [
        Row("start-up", f"start to the shell's first frame, nothing kept (median of {reps})",
            f"{f['empty_shell_ms']:.0f} ms", "< 1000 ms", f["empty_shell_ms"] < 1000, command=shown),
        Row("start-up", f"start to the first frame with the kept {f['kept_rows']} rows / empty shell",
            f"{f['kept_shell_ms']:.0f} / {f['empty_shell_ms']:.0f} ms", "<= 1.5x", ratio <= 1.5, "",
            f"{ratio:.2f}x", shown),
    ]


def bench_zapping(ctx):
    changes = ctx.runs(20, 8)
    command = [f"{ctx.bin}/bench_channel_change", str(changes)]
    text = "\n".join(run(command))
    picture = re.search(r"key to first picture, ms: median (\S+)\s+min (\S+)\s+max (\S+)", text)
    work = re.search(r"UI-thread work of the key, ms: median (\S+)\s+max (\S+)", text)
    shown = ctx.shown(command)
    median = float(picture.group(1))
    return [
        Row("zapping", f"channel change, key to first picture (local HLS, {changes} changes)",
            f"median {median:.0f} ms (min {picture.group(2)}, max {picture.group(3)})", "median < 1000 ms",
            median < 1000, command=shown),
        Row("zapping", "UI-thread work of the key press", f"median {work.group(1)} ms, max {work.group(2)} ms",
            command=shown),
    ]


def bench_search(ctx):
    command = [f"{ctx.bin}/bench_search", xtream_dir(ctx)]
    f, _ = json_lines(run(command))
    return [Row("search", f"a keystroke over {f['names']} names ({f['keystrokes']} keystrokes)",
                f"median {f['median_ms']:.2f} ms, p99 {f['p99_ms']:.2f}, worst {f['worst_ms']:.2f}",
                "worst < 16 ms", f["worst_ms"] < 16, command=ctx.shown(command))]


def bench_overlay(ctx):
    rounds = ctx.runs(10, 4)
    command = [f"{ctx.bin}/bench_overlay_keys", str(rounds)]
    lines = run(command, display=True)
    shown = "xvfb-run -a -s '-screen 0 1920x1080x24' " + ctx.shown(command)
    rows = []
    for line in lines:
        m = re.match(r"(\S+)\s+keys\s+(\d+)\s+UI-thread work ms: median (\S+) worst (\S+).*"
                     r"to frame swapped ms: median (\S+) worst (\S+)", line)
        if m:
            worst = float(m.group(4))
            rows.append(Row("player keys", f"a key on the player overlay while {m.group(1)} ({m.group(2)} keys): "
                            "UI-thread work", f"median {m.group(3)} ms, worst {m.group(4)} (frame shown: median "
                            f"{m.group(5)} ms)", "worst < 16 ms", worst < 16, command=shown))
    if not rows:
        raise RuntimeError("bench_overlay_keys printed no figures:\n" + "\n".join(lines))
    return rows


def bench_browsing(ctx):
    rows = []
    reps = ctx.runs(100, 30)
    command = [f"{ctx.bin}/bench_browsing", xtream_dir(ctx), "switch", "--reps", str(reps)]
    _, cases = json_lines(run(command, display=True))
    shown = "xvfb-run -a -s '-screen 0 1920x1080x24' " + ctx.shown(command)
    for case in cases:
        if "case" not in case:
            continue
        median = case["median_ms"]
        bound = "no view" not in case["case"]
        rows.append(Row("browsing", f"{case['case']} ({case['reps']} reps)",
                        f"median {median:.1f} ms ({case['cpu_median_ms']:.1f} UI-thread CPU), worst "
                        f"{case['worst_ms']:.1f}", "median < 16 ms" if bound else "",
                        median < 16 if bound else None, command=shown))
    timed, most = ctx.runs(300, 150), ctx.runs(1000, 400)
    command = [f"{ctx.bin}/bench_browsing", xtream_dir(ctx), "walk", "--timed-rows", str(timed),
               "--max-rows", str(most)]
    f, _ = json_lines(run(command, display=True))
    shown = "xvfb-run -a -s '-screen 0 1920x1080x24' " + ctx.shown(command)
    rows += [
        Row("browsing", f"Movies grid, Down held at 25 Hz ({timed} rows)", f"{f['fps']:.1f} fps", ">= 50 fps",
            f["fps"] >= 50, command=shown),
        Row("browsing", f"the same walk on to row {most}: steps the focus missed",
            f"{f['rows_missed']} (focus on poster {f['focused']})", "0", f["rows_missed"] == 0, command=shown),
        Row("browsing", "memory growth over the walk", f"{f['growth_mb']:.1f} MB ({f['rss_before_mb']:.0f} to "
            f"{f['rss_after_whole_grid_mb']:.0f} MB)", "< 150 MB", f["growth_mb"] < 150, command=shown),
    ]
    return rows


def bench_grid(ctx):
    command = [f"{ctx.bin}/bench_guide"]
    f, _ = json_lines(["".join(run(command))])
    g, live, heap = f["grid"], f["live_panel"], f["heap_mb"]
    shown = ctx.shown(command)
    what = f"{f['channels']} channels, {f['programmes']} programmes"
    worst = max(g["open_ms"], g["down_ms"][1], g["right_ms"][1], g["page_ms"][1], g["day_ms"][1])
    rows = [
        Row("grid", f"UI-thread work, {what}: open / step (median, worst) / page / day jump",
            f"{g['open_ms']:.1f} / {g['down_ms'][0]:.2f}, {g['down_ms'][1]:.2f} / {g['page_ms'][1]:.2f} / "
            f"{g['day_ms'][1]:.2f} ms", "each < 16 ms", worst < 16, command=shown),
        Row("grid", "heap: guide loaded, grid opened, every channel and day walked",
            f"{heap['guide_loaded']:.1f} / {heap['grid_opened']:.1f} / {heap['grid_walked']:.1f} MB",
            "growth < 5 MB", heap["grid_walked"] - heap["guide_loaded"] < 5, command=shown),
        Row("grid", "the Live TV guide panel on the same guide: a step down the channels (median, worst)",
            f"{live['down_median_ms']:.3f}, {live['down_worst_ms']:.2f} ms", command=shown),
    ]
    for rate in (25, 60):
        command = [f"{ctx.bin}/bench_guide", "--window", "--rate", str(rate)]
        w, _ = json_lines(["".join(run(command, display=True))])
        shown = "xvfb-run -a -s '-screen 0 1920x1080x24' " + ctx.shown(command)
        for key in ("held_down", "held_right"):
            h = w[key]
            rows.append(Row("grid", f"{key.replace('_', ' ')} at {rate} Hz ({h['steps']} steps): frames, missed steps",
                            f"{h['fps']:.1f} fps, {h['missed']} missed", "one frame a step, 0 missed",
                            h["missed"] == 0 and h["fps"] >= min(50, rate) * 0.95, command=shown))
        if rate == 60:
            rows.append(Row("grid", "every channel down, then every day across, as fast as frames come",
                            f"{w['every_channel']['fps']:.0f} / {w['every_day']['fps']:.0f} fps", ">= 50 fps",
                            min(w["every_channel"]["fps"], w["every_day"]["fps"]) >= 50, command=shown))
            rows.append(Row("grid", "RSS growth over the whole walk", f"{w['rss_mb']['growth']:.1f} MB",
                            command=shown))
    return rows


def bench_parsers(ctx):
    rows = []
    runs = ctx.runs(6, 3)
    for kind, path, what in (("m3u", generated(ctx, "gen-100k.m3u", "gen_m3u.py", "100000"), "100 000-entry playlist"),
                             ("xmltv", generated_guide(ctx, "gen-300ch-4d.xml", 300, 4), "300 x 4 guide")):
        command = [f"{ctx.bin}/kivo-parse-bench", kind, path, str(runs)]
        _, results = json_lines(run(command))
        later = [r["ms"] for r in results[1:]] or [results[0]["ms"]]
        rows.append(Row("parsers", f"{what} in process: first run / median of the rest",
                        f"{results[0]['ms']} / {statistics.median(later):.0f} ms ({results[0]['items']} items)",
                        command=ctx.shown(command)))
    return rows


# name: (what it measures, function, slow: left out unless named)
BENCHMARKS = {
    "playlist": ("playlist import against the fastest node parser; kivo-cli start-up", bench_playlist, False),
    "guide": ("guide import against Python's iterparse, plain and gzip", bench_guide, False),
    "json": ("Xtream movie list decode against node's JSON.parse", bench_json, False),
    "parsers": ("the playlist and guide parsers in process", bench_parsers, False),
    "kept": ("the kept catalogue's load against decoding the account's JSON", bench_kept, False),
    "start": ("start to the first frame, with and without a kept catalogue (Xvfb)", bench_start, False),
    "load": ("UI-thread work while a whole account loads over HTTP", bench_xtream_load, False),
    "search": ("search keystrokes over every name", bench_search, False),
    "zapping": ("channel changes through the player", bench_zapping, False),
    "keys": ("keys on the player overlay, playing and buffering (Xvfb)", bench_overlay, False),
    "browsing": ("category switches, favourites and a held Down in a real window (Xvfb)", bench_browsing, False),
    "grid": ("the TV guide grid on 6000 channels x 7 days, and held keys in a real window (Xvfb)", bench_grid, False),
    "guide-1g": ("peak memory of a 1 GB guide (makes a 1 GB input first; slow)", bench_guide_1g, True),
}


# The programs the benchmarks run, all in the build's bin/ (`--check` looks for them).
PROGRAMS = ["kivo-cli", "kivo-parse-bench", "bench_xtream_json", "bench_xtream_load", "bench_kept_load",
            "bench_channel_change", "bench_search", "bench_overlay_keys", "bench_browsing", "bench_guide"]


# --- output ----------------------------------------------------------------------------

def machine():
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
               "unknown CPU")
    memory = next(int(line.split()[1]) // (1024 * 1024) for line in open("/proc/meminfo")
                  if line.startswith("MemTotal"))
    commit = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h"], stdout=subprocess.PIPE,
                            text=True).stdout.strip()
    if subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"], stdout=subprocess.PIPE,
                      text=True).stdout.strip():
        commit += " with uncommitted changes"
    load = " ".join(f"{x:.1f}" for x in os.getloadavg())
    return f"{os.cpu_count()} CPUs ({cpu}), {memory} GB, load average {load}, build {commit}"


def print_table(rows):
    columns = [("benchmark", lambda r: r.bench), ("figure", lambda r: r.figure), ("kivo", lambda r: r.value),
               ("peer", lambda r: r.peer), ("ratio", lambda r: r.ratio), ("target", lambda r: r.target),
               ("status", lambda r: r.status())]
    widths = [max(len(title), *(len(get(r)) for r in rows)) for title, get in columns]
    line = "  ".join(title.ljust(w) for (title, _), w in zip(columns, widths))
    print(line)
    print("-" * len(line))
    for r in rows:
        print("  ".join(get(r).ljust(w) for (_, get), w in zip(columns, widths)).rstrip())


def markdown(rows, ctx, started, seconds):
    out = [f"Run of {started:%Y-%m-%d %H:%M} UTC, {seconds / 60:.1f} minutes{' (--quick)' if ctx.quick else ''}; "
           f"{machine()}.", "", ctx.legend() + ".", "",
           "| benchmark | figure | kivo | peer | ratio | target | status | command |",
           "|---|---|---:|---:|---:|---|---|---|"]
    for r in rows:
        out.append(f"| {r.bench} | {r.figure} | {r.value} | {r.peer} | {r.ratio} | {r.target} | "
                   f"{r.status()} | `{r.command}` |")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder")
    parser.add_argument("--shared", help="the shared bench folder (generators, peers)")
    parser.add_argument("--quick", action="store_true", help="fewer rounds: a rough look")
    parser.add_argument("--all", action="store_true", help="the slow benchmarks too")
    parser.add_argument("--markdown", metavar="FILE", help="also write the table as Markdown")
    parser.add_argument("--list", action="store_true", help="list the benchmarks and leave")
    parser.add_argument("--check", action="store_true", help="check that the build has every program, run none")
    parser.add_argument("names", nargs="*", metavar="NAME")
    args = parser.parse_args()
    if args.list:
        for name, (what, _, slow) in BENCHMARKS.items():
            print(f"{name:10} {what}{'  (only when named)' if slow else ''}")
        return 0
    if args.check:
        missing = [p for p in PROGRAMS if not os.access(os.path.join(args.build, "bin", p), os.X_OK)]
        if missing:
            sys.exit(f"the benchmarks need {', '.join(missing)} in {args.build}/bin")
        return 0
    unknown = [n for n in args.names if n not in BENCHMARKS]
    if unknown:
        sys.exit(f"unknown benchmark {', '.join(unknown)}: see --list")
    chosen = args.names or [n for n, (_, _, slow) in BENCHMARKS.items() if args.all or not slow]
    ctx = Context(args)
    started = datetime.datetime.now(datetime.timezone.utc)
    begin = time.perf_counter()
    rows, failed = [], []
    for name in chosen:
        print(f"{name} ...", file=sys.stderr, flush=True)
        step = time.perf_counter()
        try:
            rows += BENCHMARKS[name][1](ctx)
        except (RuntimeError, subprocess.SubprocessError, OSError, KeyError, AttributeError, ValueError) as error:
            failed.append(name)
            print(f"  {name} failed: {error}", file=sys.stderr)
        print(f"  {time.perf_counter() - step:.0f} s", file=sys.stderr, flush=True)
    seconds = time.perf_counter() - begin
    print()
    print(f"Kivo Player benchmarks, {started:%Y-%m-%d %H:%M} UTC; {machine()}")
    print(ctx.legend())
    print()
    print_table(rows)
    print()
    print("Commands:")
    seen = []
    for r in rows:
        if r.command and r.command not in seen:
            seen.append(r.command)
            print(f"  {r.bench}: {r.command}")
    if args.markdown:
        with open(args.markdown, "w") as out:
            out.write(markdown(rows, ctx, started, seconds))
    if failed:
        print(f"\nfailed: {', '.join(failed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
