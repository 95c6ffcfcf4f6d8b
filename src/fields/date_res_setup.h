// Installs the date, period, resource-id and blob field classes' factories over the registry's
// stand-ins.
#pragma once

void InstallDateAndResourceFieldFactories();
