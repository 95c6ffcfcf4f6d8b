// Installs the factories of the classes that arrange boxes and panes (split bars, layout panes)
// over the registry's stand-ins.
#pragma once

void InstallFormLayoutFactories();
