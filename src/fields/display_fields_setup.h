// Installs the factories of the display and compound fields: gauges, sliders, lines and shapes,
// marquees, timer fields, concatenations, field selectors, help texts, control and drop-down
// buttons.
#pragma once

void InstallDisplayFieldFactories();
