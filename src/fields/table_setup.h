// Start-up of the table classes: the class registry creates columns (and table panes) by id.
#pragma once

// Installs the factories; safe to call more than once.
void InstallTableClassFactories();
