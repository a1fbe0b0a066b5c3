#!/usr/bin/env bash
# Seconds to render ten minutes of a four-channel module at 21000 Hz: `tumka mod --wav` beside
# openmpt123 (no interpolation, mono, same rate), both to a file.
set -euo pipefail
build=${1:-build}
[ -x "$build/tumka" ] || { echo "mod_render: $build/tumka is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_module" "$work/bench.mod"

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

tumka_s=$(seconds "$build/tumka" mod "$work/bench.mod" --rate 21000 --seconds 600 --wav "$work/tumka.wav")
echo "mod_render: tumka mod      $tumka_s s for 600 s of music at 21000 Hz"
if command -v openmpt123 >/dev/null; then
  openmpt_s=$(seconds openmpt123 --quiet --render --force --samplerate 21000 --channels 1 \
    --filter 1 --end-time 600 --output-type wav -- "$work/bench.mod")
  echo "mod_render: openmpt123     $openmpt_s s for the same render"
else
  echo "mod_render: openmpt123 is not installed; no comparison"
fi
