// The field classes, hooks and resources a form needs to be built and drawn as the program builds
// and draws it, installed in one call for the tools that show forms outside the program.
#pragma once

// Installs the classes and hooks and links the program's own resources (its pictures, lists and
// templates); false when the executable carries no resources.
bool InstallFormFieldClasses();
