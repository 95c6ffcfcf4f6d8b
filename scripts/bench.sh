#!/usr/bin/env bash
# Builds the benchmarks without sanitizers and runs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQN_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target qn_bench
# The engine's whole runs alone: scripts/bench.sh --benchmark_filter=EngineRun (needs wc from
# coreutils, which it times on the same generated logs).
build-bench/bench/qn_bench "$@"
