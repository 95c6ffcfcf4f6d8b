// No object library: loading succeeds at once and logs nothing.
#include "graphics/system_data_objects.h"

int LoadOle() { return 0; }

void UnloadOle() {}
