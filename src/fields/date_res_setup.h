// Installs the date, period and resource-id field classes' factories over the registry's
// stand-ins.
#pragma once

void InstallDateAndResourceFieldFactories();
