// Lets the runtime's whole-file readers and property-list streams reach files: the runtime sits
// below the file layer, so the file layer installs these hooks at start-up.
#pragma once

void InstallRuntimeFileHooks();
