#!/usr/bin/env bash
# The page's goals (make bench-web), each a line:
# web_node: the whole show headless under node (`node tumka.js --headless --keys 5Y`), with
# --trace and --wav as the tests run it, as seconds of show per second of wall time, best of
# three: the goal is at least 30.
# web_size: the page as a server sends it, gzipped: index.html, page.js, tumka.js and the show's
# seven files; opened from a file it reads tumka-data.js instead of assets/. The goal is at most
# 1 MB (1000000 bytes).
# web_page: a minute of the show with its sound in headless Chromium on two processors (CORES,
# default 0-1, for taskset): frames per second of the wall clock (the goal is the VGA's 70.086),
# with the sound's gaps and the late frames counted (the goal is none of either).
set -euo pipefail
web=${1:-build-web}
data=${2:-assets}
cores=${CORES:-0-1}
[ -f "$web/tumka.js" ] || { echo "web: $web/tumka.js is missing (make web)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
show=(node "$web/tumka.js" --headless --keys 5Y --data "$data" --trace "$scratch/trace.tsv"
      --wav "$scratch/show.wav")
best=
for _ in 1 2 3; do
  start=$(date +%s.%N)
  "${show[@]}" >/dev/null
  end=$(date +%s.%N)
  best=$(python3 -c "print(min($end - $start, float('${best:-inf}')))")
done
python3 - "$scratch/show.wav" "$best" <<'PY'
import os, sys
show = (os.path.getsize(sys.argv[1]) - 44) / 96000  # 48000 16-bit samples a second
ratio = show / float(sys.argv[2])
print(f"web_node: {show:.1f} s of show in {float(sys.argv[2]):.2f} s wall: {ratio:.1f} s of show"
      f" per second (goal 30){'' if ratio >= 30 else '  BELOW GOAL'}")
PY

size=0
for f in "$web"/index.html "$web"/page.js "$web"/tumka.js "$web"/assets/*; do
  size=$((size + $(gzip -9c "$f" | wc -c)))
done
echo "web_size: $size bytes gzipped (goal at most 1000000)$([ $size -le 1000000 ] || echo '  BELOW GOAL')"

NODE_PATH=/usr/share/nodejs TUMKA_SITE=$(realpath "$web") taskset -c "$cores" \
  node "$(dirname "$0")/web_page.js"
