#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it on the sample logs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
build=${QN_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target qn-log-vazozaza qn-rezc
# A demo settings folder so that a run never touches the user's own settings.
demo=${QN_DEMO_HOME:-$top/$build/demo-home}
mkdir -p "$demo/config/Quillane" "$demo/state" "$demo/Documents"
if [ ! -f "$demo/config/Quillane/QN LOG VOZEVEVA.INI" ]; then
  cp samples/settings/"QN LOG VOZEVEVA.INI" "$demo/config/Quillane/"
fi
export XDG_CONFIG_HOME="$demo/config" XDG_STATE_HOME="$demo/state" XDG_DOCUMENTS_DIR="$demo/Documents"
"$build/qn-log-vazozaza" "$@"
