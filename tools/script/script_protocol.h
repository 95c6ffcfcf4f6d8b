// What qn-script reads off the protocol report windows: the hover help shown over a chart.
#pragma once
#include <string>

// The hover help's text while it is shown; empty when none is.
std::string ShownHoverText();
