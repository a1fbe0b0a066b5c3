#!/usr/bin/env bash
# The window's cost: 20 s of the show (rate 21000 Hz, fast machine) in a window at --scale 2 on
# a virtual X display (Xvfb), without a sound device, so the wall clock paces the machine. The
# figure is the CPU time the process used, as a share of one core over the run's wall time.
# Goals: at most 25% with SDL's software renderer, at most 50% with the default renderer.
set -euo pipefail
build=${1:-build}
data=${2:-assets}
[ -x "$build/tumka" ] || { echo "window_cpu: $build/tumka is missing" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "window_cpu: Xvfb is missing (scripts/bootstrap)" >&2; exit 1; }

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
display=:$(head -1 "$display_file")

# 20 s of frames at 70.086 a second.
frames=1402
measure() {  # renderer label, goal in percent; an empty renderer leaves SDL's choice
  python3 - "$1" "$2" "$3" "$build/tumka" "$data" "$display" "$frames" <<'PY'
import os, resource, subprocess, sys, time
renderer, label, goal, tumka, data, display, frames = sys.argv[1:]
env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="none")
if renderer:
    env["SDL_RENDER_DRIVER"] = renderer
start = time.monotonic()
subprocess.run([tumka, "--data", data, "--keys", "5Y", "--scale", "2", "--max-frames", frames],
               env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL, check=True)
wall = time.monotonic() - start
use = resource.getrusage(resource.RUSAGE_CHILDREN)
share = 100 * (use.ru_utime + use.ru_stime) / wall
verdict = "" if share <= float(goal) else "  ABOVE GOAL"
print(f"window_cpu: {label}: {share:.0f}% of one core over {wall:.1f} s (goal {goal}%){verdict}")
PY
}
measure software "software renderer" 25
measure "" "default renderer" 50
