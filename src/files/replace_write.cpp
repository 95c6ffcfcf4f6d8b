// Saving a whole file beside its target and renaming it over the target.
#include "files/replace_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

int WriteFileReplacing(const std::string& target, const void* bytes, size_t count, const timespec* modified) {
    std::filesystem::path temporary(target);
    temporary += ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return 4101;
        out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return 4104;
        }
    }
    if (modified) {
        const timespec times[2] = {*modified, *modified};
        utimensat(AT_FDCWD, temporary.c_str(), times, 0);
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return 4104;
    }
    return 0;
}
