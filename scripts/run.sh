#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it on the sample logs: the stored demo
# settings with the log folder set to samples/logs and the analyses on, headless, printing the run
# summary. --desktop stores the same settings and opens the main window instead; other arguments,
# when given, go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
build=${QN_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target qn-log-vazozaza qn-rezc
# The country table is looked for beside the program; no real one can be fetched, so the sample
# (the documentation address ranges that the sample logs use) stands in when none is there.
if [ ! -f "$build/ip-to-country.csv" ]; then
  cp samples/ip-to-country.csv "$build/ip-to-country.csv"
fi
# A demo settings folder so that a run never touches the user's own settings.
demo=${QN_DEMO_HOME:-$top/$build/demo-home}
mkdir -p "$demo/config/Quillane" "$demo/state" "$demo/Documents"
if [ ! -f "$demo/config/Quillane/QN LOG VOZEVEVA.INI" ]; then
  cp samples/settings/"QN LOG VOZEVEVA.INI" "$demo/config/Quillane/"
fi
export XDG_CONFIG_HOME="$demo/config" XDG_STATE_HOME="$demo/state" XDG_DOCUMENTS_DIR="$demo/Documents"
# --desktop: the same settings stored, folder runs on, then the main window (needs an X display).
if [ "${1:-}" = "--desktop" ]; then
  "$build/qn-log-vazozaza" --set "LogFolder=$top/samples/logs" --set FolderMode=1 \
    --set "Activity by IP Address=1" --set "OU Activity=1" --set Actions=1 --set CliVer=1 \
    --set Performance=1 --set Conference=1 --set Document=1 >/dev/null
  exec "$build/qn-log-vazozaza"
fi
if [ "$#" -gt 0 ]; then
  exec "$build/qn-log-vazozaza" "$@"
fi
exec "$build/qn-log-vazozaza" --scheduled --set "LogFolder=$top/samples/logs" \
  --set "Activity by IP Address=1" --set "OU Activity=1" --set Actions=1 --set CliVer=1 \
  --set Performance=1 --set Conference=1 --set Document=1
