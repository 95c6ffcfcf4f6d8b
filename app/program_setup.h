// The program's wiring of the layers, shared by the program's entry and qn-script: every hook the
// layers leave for the ones above them, installed before the framework start-up runs.
#pragma once

// Installs the hooks of every layer (readers, saved analyses, reports, windows, fields, images,
// crash handling, the single-instance test and the clock). Call once, before FrameworkWinMain.
void InstallProgramHooks();
