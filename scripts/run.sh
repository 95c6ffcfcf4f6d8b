#!/usr/bin/env bash
# Installs what is missing, builds the program and its tools and runs it on the sample logs: the
# stored demo settings with the log folder set to samples/logs, the analyses, the save and the HTML
# report on, headless, printing the run summary. --desktop stores the sample log folder and the
# analyses and opens the main window instead; other arguments, when given, go to the program.
set -euo pipefail
started=$(date +%s%N)
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
build=${QN_BUILD:-build}
# Configured once: a tree with its cache is only built again, which does nothing when nothing changed.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The program and every tool and demo the README shows, and the tests' form templates.
tools=(qn-log-vazozaza qn-rezc qn-report-table qn-formc qn-formview qn-chart-demo qn_draw_probe qn_menu_demo
       qn_platform_demo qn_forms_rez)
for extra in qn-script qn-imgtool qn-crash-box; do
  if grep -q "add_executable($extra " tools/*/CMakeLists.txt 2>/dev/null; then tools+=("$extra"); fi
done
# Built again only when a source, build or template file is newer than the last build this script
# finished: make's own check of a built tree reads thousands of dependency files.
stamp="$build/run-sh.stamp"
if [ ! -f "$stamp" ] || [ -n "$(find CMakeLists.txt cmake src app tools resources tests/CMakeLists.txt \
                                  tests/fixtures/forms -newer "$stamp" -print -quit 2>/dev/null)" ]; then
  touch "$stamp.new"
  cmake --build "$build" -j "$(nproc)" --target "${tools[@]}" | { grep -v -E '^\[ *[0-9]+%\] Built target|^gmake|^make' || true; }
  mv "$stamp.new" "$stamp"
fi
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
# The time spent here before the program starts (the second run of a built tree: well under 3 s).
printf 'run.sh: %s s before the program\n' "$(awk -v a="$started" -v b="$(date +%s%N)" 'BEGIN { printf "%.2f", (b - a) / 1e9 }')" >&2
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
# Every switch the run relies on is set here, so that it gives the same result whatever the
# README's examples stored before: the analyses, the save with every part, and the HTML report
# with every page, in the report folder itself.
exec "$build/qn-log-vazozaza" --scheduled --set "LogFolder=$top/samples/logs" \
  --set "Activity by IP Address=1" --set "OU Activity=1" --set Actions=1 --set CliVer=1 \
  --set Performance=1 --set Conference=1 --set Document=1 --set Folder=1 --set "Users Daily Activity=1" \
  --set "Login Details=1" --set EnableFiltering=0 \
  --set SaveData=1 --set SaveStatControl=1 --set SaveIPActivity=1 --set SaveOU=1 --set SaveUsersActivity=1 \
  --set SaveProtocolsInfo=1 --set SaveConferences=1 --set SaveFolders=1 --set SaveDocument=1 \
  --set SavePerfomance=1 --set "AnalysedDataFolder=" \
  --set CreateReport=1 --set Report=1 --set DOWReport=0 --set "ReportFolder=" --set PColOutPut=1 \
  --set StatControlOutPut=1 --set IPActivityOutPut=1 --set OUActivityOutPut=1 --set UserActivityOutPut=1 \
  --set HourlyActivityOutPut=1
