#!/usr/bin/env bash
# Runs every fuzzer of a TUMKA_FUZZ build (or those named) for a while each, seeded by the
# committed corpus and the project's data files.
# usage: fuzz/run.sh BUILD_DIR SECONDS_EACH [NAME...]
#
# What a fuzzer learns goes to BUILD_DIR/fuzz-corpus/NAME (kept from run to run, never
# committed); a crashing input goes to BUILD_DIR/fuzz-findings/. To keep a finding fixed, mend
# it and copy the input into fuzz/corpus/NAME/: the regression run of `make test` replays it.
set -uo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS_EACH [NAME...]}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS_EACH [NAME...]}
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)

# The longest input each takes: past the loaders' 65520-byte limit, a module with some samples,
# a kilobyte of code. The code harnesses take inputs of any length up to theirs from the start
# (no length control): random code is worth most where it is long.
declare -A max_len=([module]=80000 [picture]=66000 [font]=66000 [cpu]=1024 [machine_code]=1024
                    [render]=4096 [sound]=512 [mixer]=2048 [terminal_keys]=512 [mod_info]=1200)
declare -A len_control=([cpu]=0 [machine_code]=0)
declare -A data=([module]="physical.mod" [picture]="naama.lbm blasma.lbm pilo.lbm vaalee.lbm daend.lbm"
                 [font]="tuvikko.ff2" [mod_info]="physical.mod")

failed=()
names=("$@")
[ ${#names[@]} -ne 0 ] || names=(module picture font cpu machine_code render sound mixer terminal_keys
                                   mod_info)
for name in "${names[@]}"; do
  work="$build/fuzz-corpus/$name"
  seeds="$build/fuzz-seeds/$name"
  mkdir -p "$work" "$seeds" "$build/fuzz-findings"
  cp "$src/fuzz/corpus/$name/"* "$seeds/" 2>/dev/null
  for f in ${data[$name]:-}; do cp "$src/assets/$f" "$seeds/"; done
  echo "fuzz: $name for ${seconds}s" >&2
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="${max_len[$name]}" \
      -len_control="${len_control[$name]:-100}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-findings/$name-" "$work" "$seeds" 2>"$build/fuzz-$name.log"; then
    failed+=("$name")
    tail -n 40 "$build/fuzz-$name.log" >&2
  fi
  grep -E "^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)" \
    "$build/fuzz-$name.log" |
    sed "s/^/  $name /" >&2
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}: see $build/fuzz-findings/" >&2
  exit 1
fi
echo "fuzz: no findings" >&2
