#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test;
# then the task kernel's and the report's tests under ThreadSanitizer, and every test again in an
# optimised build without sanitizers, as the program is shipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
build=${QN_TEST_BUILD:-build-test}
jobs=${QN_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQN_SANITIZE=ON -DQN_WERROR=OFF >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Bounded fuzzing runs of the readers of outside bytes (needs clang's libFuzzer): the resource
# container, property-list streams, the code-page conversions, the time-zone rules, templates, the
# identification of log files, the line handlers of every log kind, the IP-to-country data line,
# crash dumps, saved analyses, choice lists, sound resources and the image codecs (detection and
# dispatch, BMP, PCX and DCX, GIF, PNG, JPEG, PICT, colour icons), and the address lists, clipboard
# text and PICT and BMP picture forms that other programs drop and paste. About five minutes of fuzzing in all;
# QN_FUZZ_SECONDS gives every target the same time instead.
if command -v clang++ >/dev/null 2>&1 && [ "${QN_SKIP_FUZZ:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQN_FUZZ=ON -DQN_TESTS=OFF >/dev/null
  targets=(rez proplist convert zones template identify format7_line format8_line diskuse_line voice_line web_line
           country_line dump qnl choices sound image_detect bmp pcx_dcx gif png jpeg pict mac_icons uri_list
           clipboard_text picture_forms)
  cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/qn_fuzz_}"
  for target in "${targets[@]}"; do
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
    mkdir -p "build-fuzz/corpus-$target"
    seeds=()
    [ -d "tests/fuzz/corpus-$target" ] && seeds=("tests/fuzz/corpus-$target")
    [ "$target" = rez ] && seeds=(tests/fuzz/corpus)
    # A saved analysis must load within little memory whatever its counts say.
    malloc_limit=512
    [ "$target" = qnl ] && malloc_limit=64
    # Saved analyses are seeded with minimal ones and kept small, so that the loader's steps run on
    # thousands of inputs rather than on a few large ones.
    max_len=()
    [ "$target" = qnl ] && max_len=(-max_len=4096)
    "build-fuzz/tests/fuzz/qn_fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 "${max_len[@]}" \
      -malloc_limit_mb="$malloc_limit" -print_final_stats=0 "build-fuzz/corpus-$target" "${seeds[@]}" 2>&1 | tail -n 2
    echo "fuzz: $target ran without a crash"
  done
fi

# Tests that need a display find one here; the rest run headless on their own.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

# The task kernel's tests and the report's once more under ThreadSanitizer: workers, queues and the
# kernel's thread, and the chart workers that draw and write a report's charts and pages (the
# report's tests that run in-process; those that run the built program are left to the builds
# above). Older sanitizer runtimes fail with high address randomisation, hence setarch -R.
cmake -S . -B "${build}-tsan" -DCMAKE_BUILD_TYPE=Debug -DQN_TSAN=ON -DQN_WERROR=OFF >/dev/null
cmake --build "${build}-tsan" -j "$jobs" --target qn_diagbase_tests qn_output_tests
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
setarch "$(uname -m)" -R "${build}-tsan/tests/qn_diagbase_tests" --gtest_brief=1
QN_HEADLESS=1 QN_FIXTURES="$top/tests/fixtures" setarch "$(uname -m)" -R "${build}-tsan/tests/qn_output_tests" \
  --gtest_brief=1 --gtest_filter='HtmlReportTest.*:OrgUnitPage.*:HostileFiles.*:ChartRecordTest.*'

# The shipped build is optimised: every test once more in an optimised tree without sanitizers, at
# -O2 as the program is shipped but without debug information (the tests that read it build
# their own), which takes a third of the compiling and most of the linking (QN_OPT_FLAGS
# overrides).
if [ "${QN_SKIP_OPTIMISED:-0}" != "1" ]; then
  cmake -S . -B "${build}-opt" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${QN_OPT_FLAGS:--O2 -DNDEBUG}" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=${QN_OPT_FLAGS:--O2 -DNDEBUG}" -DQN_WERROR=OFF >/dev/null
  cmake --build "${build}-opt" -j "$jobs"
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "${build}-opt" --output-on-failure -j "$jobs" "$@"
fi
