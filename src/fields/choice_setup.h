// The factories of the choice classes: choice, list, combo and forms fields, check boxes and radio
// groups, numeric, colour, size and font choices, fixed lists and the rectangle field.
#pragma once

void InstallChoiceClassFactories();
