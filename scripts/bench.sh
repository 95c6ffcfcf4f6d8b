#!/usr/bin/env bash
# Builds the benchmarks without sanitizers and runs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
# The web reader is compared with Debian's webalizer on the same requests; only the benchmarks
# need it, so it is not among the packages of scripts/packages.txt.
if ! command -v webalizer >/dev/null 2>&1; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends webalizer
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQN_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target qn_bench
# The engine's whole runs alone: scripts/bench.sh --benchmark_filter=EngineRun (needs wc from
# coreutils, which it times on the same generated logs); the other readers' runs:
# --benchmark_filter=ReaderRun (wc, and webalizer for the web logs).
build-bench/bench/qn_bench "$@"
