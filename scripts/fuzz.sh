#!/usr/bin/env bash
# Fuzzing of the parsers that read what other machines send (fuzz/): libFuzzer targets
# built with clang++, AddressSanitizer and UBSan in a build of their own.
#   scripts/fuzz.sh build                  configure and build the targets in build-fuzz/
#   scripts/fuzz.sh replay                 run every seed and every kept crash input once
#   scripts/fuzz.sh ci [SECONDS]           replay, then fuzz each target for SECONDS (25)
#   scripts/fuzz.sh run TARGET SECONDS     one long run of one target, under nice, one job
# A crash input is written to build-fuzz/findings/TARGET/; once the fault is mended it
# is kept in fuzz/regressions/TARGET/, which every replay runs again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${KIVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(m3u xmltv xtream json_list subtitle_decode remote_config phone_request kept_file)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Stack traces name the source lines; a finding stops the target at once.
export ASAN_OPTIONS="symbolize=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

build() {
  if [ ! -f "$build_dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build_dir" -j "$(nproc)"
  python3 "$root/fuzz/make_seeds.py" "$build_dir/generated"
}

# The folders a target reads its inputs from; the first one receives what it finds new.
inputs() {
  local t=$1
  mkdir -p "$build_dir/corpus/$t" "$build_dir/generated/$t" "$root/fuzz/regressions/$t" "$build_dir/findings/$t"
  echo "$build_dir/corpus/$t" "$root/fuzz/seeds/$t" "$build_dir/generated/$t" "$root/fuzz/regressions/$t"
}

flags() {
  local t=$1
  # Parsers must answer in well under a second for any input of this size.
  echo -timeout=10 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
    "-artifact_prefix=$build_dir/findings/$t/"
}

replay() {
  local status=0 t
  for t in "${targets[@]}"; do
    echo "== replay fuzz_$t" >&2
    # shellcheck disable=SC2046
    "$build_dir/bin/fuzz_$t" -runs=0 $(flags "$t") $(inputs "$t") >"$build_dir/replay_$t.log" 2>&1 \
      || { status=1; tail -40 "$build_dir/replay_$t.log" >&2; }
  done
  return "$status"
}

fuzz_one() {
  local t=$1 seconds=$2
  echo "== fuzz fuzz_$t for ${seconds}s" >&2
  # shellcheck disable=SC2046
  "$build_dir/bin/fuzz_$t" -max_total_time="$seconds" $(flags "$t") $(inputs "$t") >"$build_dir/fuzz_$t.log" 2>&1 || {
    tail -60 "$build_dir/fuzz_$t.log" >&2
    return 1
  }
  grep -E '^stat::number_of_executed_units|^#[0-9]+ +DONE' "$build_dir/fuzz_$t.log" | tail -2 >&2 || true
}

cmd=${1:-ci}
[ $# -gt 0 ] && shift
case "$cmd" in
  build) build ;;
  replay) build; replay ;;
  ci)
    seconds=${1:-25}
    build
    status=0
    replay || status=1
    for t in "${targets[@]}"; do
      fuzz_one "$t" "$seconds" || status=1
    done
    exit "$status"
    ;;
  run)
    [ $# -eq 2 ] || { echo "usage: scripts/fuzz.sh run TARGET SECONDS" >&2; exit 2; }
    build >/dev/null
    # With -jobs the run's output goes to fuzz-0.log in the current folder.
    mkdir -p "$build_dir/logs/$1" && cd "$build_dir/logs/$1"
    # shellcheck disable=SC2046
    exec nice -n 10 "$build_dir/bin/fuzz_$1" -jobs=1 -workers=1 -max_total_time="$2" $(flags "$1") $(inputs "$1")
    ;;
  *)
    echo "usage: scripts/fuzz.sh build | replay | ci [SECONDS] | run TARGET SECONDS" >&2
    exit 2
    ;;
esac
