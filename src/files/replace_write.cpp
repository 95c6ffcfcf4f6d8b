// Saving a whole file beside its target and renaming it over the target.
#include "files/replace_write.h"

#include "platform/os/regular_file.h"

int WriteFileReplacing(const std::string& target, const void* bytes, size_t count, const timespec* modified) {
    FileReplacement replacement;
    if (replacement.Begin(target) != 0) return 4101;
    if (!replacement.Write(bytes, count)) return 4104;
    ReplaceSteps steps;
    steps.modified = modified;
    return replacement.Commit(steps) == 0 ? 0 : 4104;
}
