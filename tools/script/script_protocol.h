// What qn-script does with the report windows: opens one by its report command, and reads the
// hover help shown over a chart.
#pragma once
#include <cstdint>
#include <string>

// The hover help's text while it is shown; empty when none is.
std::string ShownHoverText();

// Opens what report command `command` opens (a protocol's report, the client versions...), as the
// report windows' menus do, for the selected file.
void OpenReportByCommand(int32_t command);
