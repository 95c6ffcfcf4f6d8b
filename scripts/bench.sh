#!/usr/bin/env bash
# Builds the benchmarks without sanitizers and runs them: the in-process benchmarks (qn_bench),
# then the whole-process table (scripts/bench_process.py: the built program against webalizer,
# goaccess and wc -l, medians of interleaved rounds with the load average of each round).
#   bash scripts/bench.sh                  both
#   bash scripts/bench.sh --process [--rounds N] [--quick]   the whole-process table alone (some
#                                          five minutes for five rounds; --quick: a quarter of the sizes)
#   bash scripts/bench.sh --only=startup,whole [--rounds N]   the start-up and the whole run alone
#   bash scripts/bench.sh --benchmark_filter=EngineRun ...   qn_bench alone, with its arguments
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
mode=both
process_args=()
bench_args=()
for a in "$@"; do
  case "$a" in
    --process) mode=process ;;
    --rounds|--quick|--rounds=*) process_args+=("$a") ;;
    --only=*) mode=process; process_args+=("$a") ;;
    [0-9]*) process_args+=("$a") ;;
    *) mode=inprocess; bench_args+=("$a") ;;
  esac
done
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQN_BENCH=ON >/dev/null
targets=(qn-log-vazozaza qn-loggen)
if [ "$mode" != process ]; then targets+=(qn_bench); fi
cmake --build build-bench -j "$(nproc)" --target "${targets[@]}"
if [ "$mode" != process ]; then
  # The engine's whole runs alone: scripts/bench.sh --benchmark_filter=EngineRun (needs wc from
  # coreutils, which it times on the same generated logs); the other readers' runs:
  # --benchmark_filter=ReaderRun (wc, and webalizer for the web logs).
  build-bench/bench/qn_bench "${bench_args[@]}"
fi
if [ "$mode" != inprocess ]; then
  python3 scripts/bench_process.py --build build-bench "${process_args[@]}"
fi
