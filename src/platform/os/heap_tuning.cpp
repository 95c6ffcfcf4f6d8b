// The heap's thresholds for large blocks (see heap_tuning.h).
#include "platform/os/heap_tuning.h"

#include <malloc.h>

void KeepLargeBlocksForReuse() {
    static const bool done = [] {
        // Fixed thresholds also stop the library from moving them on its own.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        return true;
    }();
    (void)done;
}
