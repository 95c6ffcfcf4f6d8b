// The chart library is loaded with the first chart drawn; a window from which charts are one click
// away can have it loaded beforehand, on a thread of its own, while the user looks at the window.
#pragma once

// Starts loading the chart library in the background (once per process). A chart drawn before
// the load has ended waits for it; one drawn after finds the library there.
void PreloadChartLibrary();
