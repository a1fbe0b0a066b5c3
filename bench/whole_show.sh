#!/usr/bin/env bash
# Whole-run benchmarks: timed runs of the binary, each as seconds of show per second of wall time.
#
# whole_show: the whole show headless at 21000 Hz on a fast machine, as a user starts it
# (`tumka --headless --keys 5Y`), best of three, on each CPU engine side by side: the goal is at
# least 1500 on the translator (the default), none on the interpreter, which is there to compare;
# with --trace (every frame rendered and hashed, as the tests and frame checks run it) at least
# 400.
# credits: the first scene alone (its frames: a run to the picture warp's first frame, less a
# run to the first frame) on each engine, best of three each: the translator at least 9 times
# as fast as the interpreter.
# record: the whole show recorded at 960x720 H.264 (`tumka record show.mp4`) on four processors
# (CORES, default 0-3, for taskset), best of two. The goal is at least 12: the recording takes
# at most a twelfth of the show's length.
# frames_dir: the first 1000 frames written as pictures (`--frames-dir`), in ms per frame.
#
# The show's own length comes from a WAV of what the card played (48000 samples per second of
# machine time).
set -euo pipefail
build=${1:-build}
data=${2:-assets}
cores=${CORES:-0-3}
[ -x "$build/tumka" ] || { echo "whole_show: $build/tumka is missing" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/tumka" --headless --keys 5Y --data "$data" --wav "$scratch/show.wav" \
  --trace "$scratch/trace.tsv" >/dev/null
show_s=$(python3 -c "import os,sys; print((os.path.getsize(sys.argv[1]) - 44) / 96000)" \
  "$scratch/show.wav")
# The credits end where the picture warp's unchained mode begins.
credits_end=$(awk -F'\t' '$3 == "unchained" { print $1; exit }' "$scratch/trace.tsv")

# Best wall time in seconds of `runs` runs of the command that follows.
best_wall() {
  local runs=$1 best= start end
  shift
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(python3 -c "print(min($end - $start, float('${best:-inf}')))")
  done
  echo "$best"
}

# name, wall seconds, goal (- for none): one line of seconds of show per second.
report() {
  python3 - "$1" "$show_s" "$2" "$3" <<'PY'
import sys
name, show, wall, goal = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
ratio = show / wall
verdict = "" if goal == "-" else f" (goal {goal}){'' if ratio >= float(goal) else '  BELOW GOAL'}"
print(f"{name}: {show:.1f} s of show in {wall:.2f} s wall: {ratio:.1f} s of show per second"
      + verdict)
PY
}

show=("$build/tumka" --headless --keys 5Y --data "$data")
report "whole_show --cpu translator " "$(best_wall 3 "${show[@]}" --cpu translator)" 1500
report "whole_show --cpu interpreter" "$(best_wall 3 "${show[@]}" --cpu interpreter)" -
report whole_show_traced "$(best_wall 3 "${show[@]}" --trace "$scratch/trace.tsv")" 400

# Wall seconds of the credits' frames on engine $1.
credits_wall() {
  python3 -c "print($(best_wall 3 "${show[@]}" --cpu "$1" --max-frames "$credits_end") - \
$(best_wall 3 "${show[@]}" --cpu "$1" --max-frames 1))"
}
python3 - "$credits_end" "$(credits_wall translator)" "$(credits_wall interpreter)" <<'PY'
import sys
frames, translator, interpreter = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
speedup = interpreter / translator
print(f"credits: {frames} frames in {translator:.3f} s on the translator, {interpreter:.3f} s on "
      f"the interpreter: {speedup:.1f} times as fast (goal 9)"
      + ("" if speedup >= 9 else "  BELOW GOAL"))
PY
report record "$(best_wall 2 taskset -c "$cores" "$build/tumka" record "$scratch/show.mp4" \
  --data "$data")" 12

frames=1000
frames_wall=$(best_wall 1 "${show[@]}" --frames-dir "$scratch/frames" --max-frames $frames)
python3 -c "print(f'frames_dir: {$frames_wall * 1000 / $frames:.2f} ms per frame')"

"$(dirname "$0")/mod_render.sh" "$build" "$data"
