#!/usr/bin/env bash
# Whole-run benchmarks: timed runs of the binary (filled in as the show's parts land).
set -euo pipefail
build=${1:-build}
[ -x "$build/tumka" ] || { echo "whole_show: $build/tumka is missing" >&2; exit 1; }
"$(dirname "$0")/mod_render.sh" "$build"
