// Fills in the hooks through which the form's operations by box id reach tab groups, duplication
// lists and run-time tool-bar buttons.
#pragma once

void InstallFormFieldHooks();
