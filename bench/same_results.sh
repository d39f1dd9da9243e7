#!/usr/bin/env bash
# Dumps what the analysis writes for a fixed set of ECGs, so that two builds can be compared byte for
# byte (a faster form of a step must not change a single byte):
#   bench/same_results.sh TOOL RULES OUT     e.g. build/release/tools/veltrum-tool build/release/rules/default/US /tmp/a
#   diff -r /tmp/a /tmp/b
# For every annotated record of ../shared/data/ludb (imported into one temporary archive) and every
# synthetic case below (each in its own archive): the JSON of `analyze`, and t_zakl.txt and t_dom.txt
# as the run left them, in Russian and in English.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 TOOL RULES OUT" >&2; exit 2; }
tool=$(realpath "$1"); rules=$(realpath "$2"); out=$3
here=$(cd "$(dirname "$0")" && pwd)
ludb=${VELTRUM_LUDB:-$here/../../shared/data/ludb}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config
mkdir -p "$out"

# analyze DIR N NAME: the three outputs of one run per language into OUT/NAME.*
analyze() {
  local dir=$1 num=$2 name=$3 lang flag
  for lang in ru en; do
    flag=; [ $lang = en ] && flag=--english
    "$tool" analyze "$dir" "$num" --rules "$rules" $flag >"$out/$name.$lang.json" 2>"$out/$name.$lang.stderr" || echo "exit $?" >>"$out/$name.$lang.stderr"
    cp "$dir/t_zakl.txt" "$out/$name.$lang.t_zakl.txt"
    cp "$dir/t_dom.txt" "$out/$name.$lang.t_dom.txt" 2>/dev/null || : >"$out/$name.$lang.t_dom.txt"
  done
}

records=()
for hea in "$ludb"/*.hea; do records+=("$(basename "$hea" .hea)"); done
IFS=$'\n' records=($(printf '%s\n' "${records[@]}" | sort -n)); unset IFS
"$tool" make-archive "$scratch/ludb" --size $((${#records[@]} + 1)) >/dev/null
n=0
for rec in "${records[@]}"; do
  "$tool" import-wfdb "$scratch/ludb" "$ludb/$rec.hea" --name LUDB >/dev/null
  n=$((n + 1))
  analyze "$scratch/ludb" $n "ludb_$rec"
done

# The synthetic cases: the whole-conclusion cases of the tests and the other forms the tests draw.
cases=(
  "sinus_75|--hr 75 --qtc 0.43 --p-ms 80"
  "sinus_bradycardia_50|--hr 50 --qtc 0.40 --p-ms 80"
  "sinus_tachycardia_110|--hr 110 --qtc 0.44 --p-ms 80"
  "atrial_fibrillation|--fib --hr 80 --qtc 0.43"
  "av_block_1|--pr-ms 240 --qtc 0.43"
  "left_bundle_branch_block|--bbb left --qrs-ms 140 --qtc 0.43"
  "right_bundle_branch_block|--bbb right --qrs-ms 140 --qtc 0.43"
  "left_ventricular_hypertrophy|--lvh-mm 42 --qtc 0.43 --p-ms 80"
  "st_elevation_inferior|--st-form horizontal --st-level 20 --st-leads 2 --qtc 0.43 --p-ms 80"
  "st_elevation_anterior|--st-form horizontal --st-level 30 --st-leads 7,8,9,10 --qtc 0.43 --p-ms 80"
  "st_elevation_lateral|--st-form horizontal --st-level 20 --st-leads 1,11,12 --qtc 0.43 --p-ms 80"
  "ventricular_bigeminy|--pvc 2,4,6,8,10,12 --qtc 0.38 --p-ms 80"
  "atrial_flutter_2_1|--flutter --flutter-period 50 --flutter-ratio 2 --qtc 0.40"
  "sinus_75_p100|--hr 75 --qtc 0.43"
  "default|"
  "noisy|--noise 8 --hum 10 --wander 30 --spikes 5 --seed 3"
  "drift|--drift 40 --seed 7"
  "pac|--pac 3,7 --seed 2"
  "pause|--pause 4"
  "block21|--block21"
  "six_channels|--channels 6"
  "wide_every|--wide-every 3"
  "pre_excitation|--delta-ms 40"
  "alternans|--alternans 0.4"
  "left_axis|--axis -60"
  "arrhythmia|--arrhythmia 0.15 --seed 5"
  "bradycardia_35|--hr 35"
  "tachycardia_180|--hr 180"
  "junctional|--junctional 3,6"
)
for c in "${cases[@]}"; do
  name=${c%%|*}; opts=${c#*|}
  dir=$scratch/synth_$name
  "$tool" make-archive "$dir" --size 2 >/dev/null
  # shellcheck disable=SC2086
  num=$("$tool" synth "$dir" --age 50 --sex М $opts)
  analyze "$dir" "$num" "synth_$name"
done
echo "$(ls "$out" | wc -l) files in $out"
