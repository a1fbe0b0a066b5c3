#!/usr/bin/env bash
# CPU seconds (user and system) to render a module at 21000 Hz to a file: `tumka mod --wav` on
# each CPU engine beside openmpt123 (no interpolation, mono, same rate), one after another in the
# same run, best of three each, on two modules: ten minutes of the bench module (written by
# make_bench_module with the tests' module builder) and the show's own module as far as its song
# goes. The goal: the translator takes at most half of openmpt123's CPU time on each.
set -euo pipefail
build=${1:-build}
data=${2:-assets}
[ -x "$build/tumka" ] || { echo "mod_render: $build/tumka is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_module" "$work/bench.mod"

# The best of three runs' CPU seconds.
cpu_seconds() {
  for _ in 1 2 3; do /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1; done |
    awk '{ print $1 + $2 }' | sort -n | head -1
}

# module name, file
render() {
  local name=$1 file=$2
  tumka_mod() { cpu_seconds "$build/tumka" mod "$file" --rate 21000 --seconds 600 \
    --wav "$work/tumka.wav" --cpu "$1"; }
  local translator_s interpreter_s openmpt_s
  translator_s=$(tumka_mod translator)
  interpreter_s=$(tumka_mod interpreter)
  echo "mod_render $name: tumka mod --cpu translator   $translator_s s CPU"
  echo "mod_render $name: tumka mod --cpu interpreter  $interpreter_s s CPU"
  if ! command -v openmpt123 >/dev/null; then
    echo "mod_render $name: openmpt123 is not installed; no comparison"
    return
  fi
  openmpt_s=$(cpu_seconds openmpt123 --quiet --render --force --samplerate 21000 --channels 1 \
    --filter 1 --end-time 600 --output-type wav -- "$file")
  python3 - "$name" "$translator_s" "$openmpt_s" <<'PY'
import sys
name, translator, openmpt = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
share = translator / openmpt
print(f"mod_render {name}: openmpt123                 {openmpt:.2f} s CPU for the same render: "
      f"the translator takes {share:.2f} of it (goal at most 0.5)"
      + ("" if share <= 0.5 else "  BELOW GOAL"))
PY
}

render bench "$work/bench.mod"
cp "$data/physical.mod" "$work/show.mod"
render show "$work/show.mod"
