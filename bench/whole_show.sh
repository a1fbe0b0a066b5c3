#!/usr/bin/env bash
# Whole-run benchmarks: timed runs of the binary.
#
# whole_show: the whole show headless at 21000 Hz on a fast machine, as a user starts it
# (`tumka --headless --keys 5Y`). The show's own length comes from a WAV of what the card played
# (48000 samples per second of machine time); the figure is seconds of show per second of wall
# time, best of three runs. The goal is at least 200, with --trace too (every frame rendered and
# hashed, as the tests and frame checks run it).
set -euo pipefail
build=${1:-build}
data=${2:-assets}
[ -x "$build/tumka" ] || { echo "whole_show: $build/tumka is missing" >&2; exit 1; }

wav=$(mktemp --suffix .wav)
trap 'rm -f "$wav"' EXIT
"$build/tumka" --headless --keys 5Y --data "$data" --wav "$wav" >/dev/null
show_s=$(python3 -c "import os,sys; print((os.path.getsize(sys.argv[1]) - 44) / 96000)" "$wav")

trace=$(mktemp --suffix .tsv)
trap 'rm -f "$wav" "$trace"' EXIT
measure() {  # label, extra options
  local best=
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$build/tumka" --headless --keys 5Y --data "$data" $2 >/dev/null
    end=$(date +%s.%N)
    wall=$(python3 -c "print($end - $start)")
    best=$(python3 -c "print(min(float('$wall'), float('${best:-$wall}')))")
  done
  python3 - "$1" "$show_s" "$best" <<'PY'
import sys
label, show, wall = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
ratio = show / wall
print(f"{label}: {show:.1f} s of show in {wall:.2f} s wall: {ratio:.0f} s of show per second "
      f"(goal 200){'' if ratio >= 200 else '  BELOW GOAL'}")
PY
}
measure whole_show ""
measure whole_show_traced "--trace $trace"

"$(dirname "$0")/mod_render.sh" "$build"
