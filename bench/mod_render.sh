#!/usr/bin/env bash
# Seconds to render ten minutes of a four-channel module at 21000 Hz: `tumka mod --wav` on each
# CPU engine beside openmpt123 (no interpolation, mono, same rate), all to a file, one after
# another in the same run, best of three each. The goal: the translator no slower than openmpt123.
set -euo pipefail
build=${1:-build}
[ -x "$build/tumka" ] || { echo "mod_render: $build/tumka is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_module" "$work/bench.mod"

# The best of three runs' wall seconds.
seconds() {
  for _ in 1 2 3; do /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; done | sort -n | head -1
}

tumka_mod() { seconds "$build/tumka" mod "$work/bench.mod" --rate 21000 --seconds 600 \
  --wav "$work/tumka.wav" --cpu "$1"; }
translator_s=$(tumka_mod translator)
interpreter_s=$(tumka_mod interpreter)
echo "mod_render: tumka mod --cpu translator   $translator_s s for 600 s of music at 21000 Hz"
echo "mod_render: tumka mod --cpu interpreter  $interpreter_s s"
if command -v openmpt123 >/dev/null; then
  openmpt_s=$(seconds openmpt123 --quiet --render --force --samplerate 21000 --channels 1 \
    --filter 1 --end-time 600 --output-type wav -- "$work/bench.mod")
  python3 - "$translator_s" "$openmpt_s" <<'PY'
import sys
translator, openmpt = float(sys.argv[1]), float(sys.argv[2])
print(f"mod_render: openmpt123                 {openmpt:.2f} s for the same render: the translator "
      f"takes {translator / openmpt:.2f} of its time (goal at most 1)"
      + ("" if translator <= openmpt else "  BELOW GOAL"))
PY
else
  echo "mod_render: openmpt123 is not installed; no comparison"
fi
