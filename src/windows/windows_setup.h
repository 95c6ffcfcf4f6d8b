// Start-up of the windows layer: fills in the runtime's hooks for alerts, cursors, key state, the
// beep and error boxes, and makes the window classes the ones the class registry creates.
#pragma once

// Installs the hooks and the class factories; safe to call more than once.
void InstallWindowLayerHooks();
