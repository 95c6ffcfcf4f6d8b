#!/usr/bin/env bash
# Installs what is missing, builds one tree with AddressSanitizer and UndefinedBehaviorSanitizer
# (with clang, the fuzz targets in it too), replays the fuzz corpora and fuzzes a while, and runs
# every test there; then the task kernel's and the report's tests under ThreadSanitizer, and the
# tests that depend on the compiler once more in an optimised GCC build, as the program is shipped.
# Each stage's time is printed as it ends and summed up at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

stages=()
stage_start=$SECONDS
cpu_file=$(mktemp)
# children_cpu: sets cpu_now to the processor seconds the script's finished children took so far,
# user and system. It runs in this shell, not in a command substitution, whose subshell would count
# only its own children.
children_cpu() {
  times >"$cpu_file"
  cpu_now=$(awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } printf "%d", n }' "$cpu_file")
}
children_cpu
stage_cpu=$cpu_now
# stage_done NAME: notes how long the stage that just ended took, on the clock and in processor time.
stage_done() {
  local spent=$((SECONDS - stage_start)) cpu
  children_cpu
  cpu=$cpu_now
  stages+=("$1: ${spent} s (cpu $((cpu - stage_cpu)) s);")
  echo "stage: $1 took ${spent} s, $((cpu - stage_cpu)) processor seconds"
  stage_start=$SECONDS
  stage_cpu=$cpu
}
trap 'echo "stages: ${stages[*]:-none}"; rm -f "$cpu_file"' EXIT

# count_tests TREE: how many GoogleTest tests the tree's last run ran and skipped, from the result
# each test program writes (a test program's plain tests run in a few processes, so CTest's count
# is of processes, not of tests).
count_tests() {
  find "$1/test-results" -name '*.xml' -exec cat {} + 2>/dev/null | grep -o '<testcase [^>]*' |
    awk '/ status="run"/ { if (/ result="skipped"/) s++; else r++ } END { printf "tests: %d GoogleTest tests ran in %s, %d skipped\n", r, tree, s }' tree="$1"
}

bash scripts/install-deps.sh
stage_done install

build=${QN_TEST_BUILD:-build-test}
jobs=${QN_JOBS:-$(nproc)}
# The sanitizer trees are optimised a little and carry line tables only: the checks find the same
# faults and name the same lines, while compiling, linking and running take a fraction of -O0 -g.
# Assertions stay on.
# One instrumented tree serves the tests and the fuzz targets: with clang, the libraries the fuzz
# targets link carry libFuzzer's coverage as well. Without clang the tree is GCC's and nothing is
# fuzzed.
fuzz=OFF
if command -v clang++ >/dev/null 2>&1 && [ "${QN_SKIP_FUZZ:-0}" != "1" ]; then
  fuzz=ON
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  san_flags="-O1 -gline-tables-only"
else
  compilers=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
  san_flags="-O1 -g1"
fi
# Every tree compiles each library's sources in batches (cmake/unity_alone.cmake names the few
# compiled on their own): the headers are read and their inline code compiled once per batch
# instead of once per file. QN_UNITY=OFF compiles file by file.
unity=-DQN_UNITY=${QN_UNITY:-ON}
cmake -S . -B "$build" "${compilers[@]}" -DCMAKE_BUILD_TYPE=Debug -DQN_SANITIZE=ON -DQN_FUZZ="$fuzz" \
  "-DCMAKE_CXX_FLAGS_DEBUG=$san_flags" "-DCMAKE_C_FLAGS_DEBUG=$san_flags" -DQN_WERROR=OFF "$unity" >/dev/null
cmake --build "$build" -j "$jobs"
stage_done "sanitizer build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The readers of outside bytes under libFuzzer: the resource container, property-list streams, the
# code-page conversions, the time-zone rules, templates, the identification of log files, the line
# handlers of every log kind, the IP-to-country data line, crash dumps, saved analyses, choice
# lists, sound resources and the image codecs (detection and dispatch, BMP, PCX and DCX, GIF, PNG,
# JPEG, PICT, colour icons), and the address lists, clipboard text and PICT and BMP picture forms
# that other programs drop and paste. Every committed seed is replayed first, each on its own, then
# each target fuzzes a few seconds, as many at once as there are jobs: about five minutes of
# fuzzing in all. QN_FUZZ_SECONDS gives every target the same time instead (0: replay only).
# A target that fails shows its whole log.
if [ "$fuzz" = ON ]; then
  targets=(rez proplist convert zones template identify format7_line format8_line diskuse_line voice_line web_line
           country_line dump qnl choices sound image_detect bmp pcx_dcx gif png jpeg pict mac_icons uri_list
           clipboard_text picture_forms)
  logs="$build/fuzz-logs"
  mkdir -p "$logs"
  # fuzz_one TARGET: replays the target's seeds, then fuzzes it; its log goes to $logs/TARGET.log.
  fuzz_one() {
    local target=$1 seconds
    case "$target" in
      rez) seconds=20 ;;
      format7_line) seconds=14 ;;
      identify) seconds=15 ;;
      qnl) seconds=20 ;;
      template|dump) seconds=15 ;;
      format8_line|diskuse_line|voice_line|web_line|country_line|choices) seconds=12 ;;
      image_detect|bmp|pcx_dcx|gif|png|jpeg) seconds=8 ;;
      pict|mac_icons|picture_forms) seconds=6 ;;
      sound|uri_list|clipboard_text) seconds=8 ;;
      *) seconds=15 ;;
    esac
    seconds=${QN_FUZZ_SECONDS:-$seconds}
    local seed_dir="tests/fuzz/corpus-$target"
    [ "$target" = rez ] && seed_dir=tests/fuzz/corpus
    local seeds=()
    [ -d "$seed_dir" ] && mapfile -t seeds < <(find "$seed_dir" -type f | sort)
    # A saved analysis must load within little memory whatever its counts say.
    local malloc_limit=512
    [ "$target" = qnl ] && malloc_limit=64
    local fuzzer="$build/tests/fuzz/qn_fuzz_$target" log="$logs/$target.log"
    local limits=(-rss_limit_mb=2048 -malloc_limit_mb="$malloc_limit")
    : >"$log"
    # Every seed whole, bombs included, each run once.
    if [ "${#seeds[@]}" -gt 0 ] && ! "$fuzzer" "${limits[@]}" "${seeds[@]}" >>"$log" 2>&1; then
      return 1
    fi
    [ "$seconds" -gt 0 ] || return 0
    # Saved analyses are kept small while fuzzing, so that the loader's steps run on thousands of
    # inputs rather than on a few large ones.
    local max_len=()
    [ "$target" = qnl ] && max_len=(-max_len=4096)
    mkdir -p "$build/corpus-$target"
    local dirs=("$build/corpus-$target")
    [ -d "$seed_dir" ] && dirs+=("$seed_dir")
    "$fuzzer" -max_total_time="$seconds" "${limits[@]}" "${max_len[@]}" -print_final_stats=1 "${dirs[@]}" >>"$log" 2>&1
  }
  failed=()
  declare -A running=()
  # fuzz_reap: waits for one target to end and notes how it went.
  fuzz_reap() {
    local pid status=0 target
    wait -n -p pid "${!running[@]}" || status=$?
    target=${running[$pid]}
    unset "running[$pid]"
    if [ "$status" -eq 0 ]; then
      echo "fuzz: $target replayed its $(grep -c '^Running: ' "$logs/$target.log" || true) seeds and ran without a crash"
    else
      echo "fuzz: $target FAILED (status $status); its whole log:"
      cat "$logs/$target.log"
      failed+=("$target")
    fi
  }
  for target in "${targets[@]}"; do
    [ "${#running[@]}" -lt "$jobs" ] || fuzz_reap
    fuzz_one "$target" &
    running[$!]=$target
  done
  while [ "${#running[@]}" -gt 0 ]; do fuzz_reap; done
  stage_done fuzz
  if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
  fi
fi

# Tests that need a display find one here; the rest run headless on their own. This tree runs
# every test, those that depend on no compiler (the scripts' checks of committed files) and the
# X11 pixel and protocol tests included.
rm -rf "$build/test-results"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
count_tests "$build"
stage_done "sanitizer tests"

# The task kernel's tests and the report's once more under ThreadSanitizer: workers, queues and the
# kernel's thread, and the chart workers that draw and write a report's charts and pages (the
# report's tests that run in-process; those that run the built program are left to the builds
# above). Only these two test programs and what they link are built. Older sanitizer runtimes fail
# with high address randomisation, hence setarch -R.
cmake -S . -B "${build}-tsan" -DCMAKE_BUILD_TYPE=Debug -DQN_TSAN=ON "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DQN_WERROR=OFF "$unity" >/dev/null
cmake --build "${build}-tsan" -j "$jobs" --target qn_diagbase_tests qn_output_tests
stage_done "thread sanitizer build"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
setarch "$(uname -m)" -R "${build}-tsan/tests/qn_diagbase_tests" --gtest_brief=1
QN_HEADLESS=1 QN_FIXTURES="$top/tests/fixtures" setarch "$(uname -m)" -R "${build}-tsan/tests/qn_output_tests" \
  --gtest_brief=1 --gtest_filter='HtmlReportTest.*:OrgUnitPage.*:HostileFiles.*:ChartRecordTest.*'
stage_done "thread sanitizer tests"

# The shipped build is optimised and compiled by GCC: every test that depends on the build once
# more in an optimised tree without sanitizers, at -O2 as the program is shipped but without debug
# information (the tests that read it build their own), which takes a third of the compiling and
# most of the linking (QN_OPT_FLAGS overrides). The scripts' checks of committed files (label
# "committed") and the X11 pixel and protocol tests (label "x11") ran in the sanitizer tree and are
# left out here. QN_SKIP_OPTIMISED=1 leaves this tree out, for a developer's quick run.
if [ "${QN_SKIP_OPTIMISED:-0}" != "1" ]; then
  cmake -S . -B "${build}-opt" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${QN_OPT_FLAGS:--O2 -DNDEBUG}" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=${QN_OPT_FLAGS:--O2 -DNDEBUG}" -DQN_WERROR=OFF "$unity" >/dev/null
  cmake --build "${build}-opt" -j "$jobs"
  stage_done "optimised build"
  rm -rf "${build}-opt/test-results"
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "${build}-opt" --output-on-failure -j "$jobs" \
    -LE '^(committed|x11)$' "$@"
  count_tests "${build}-opt"
  stage_done "optimised tests"
fi
