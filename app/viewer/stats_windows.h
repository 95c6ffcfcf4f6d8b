// The start-up of the Live Stats, IP Address Activity and Speedtally windows.
#pragma once

// Installs the three window kinds, their fills and the main window's buttons for them. Call once
// at start-up, after the program's hooks.
void InstallStatsWindows();
