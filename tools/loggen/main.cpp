// qn-loggen: writes a seeded server log to a file or to the standard output: a statistics file in
// Format 7 (the default) or Format 8, a disk-use list, voice call statistics, or a web access log in
// our format ("web") or the combined access-log format ("combined", the same requests).
//   qn-loggen [--kind format7|format8|diskuse|voice|web|combined] [--seed N] [--lines N] [--users N]
//             [--addresses N] [--orgunits N] [--date YYYYMMDD] [--days N] [--variable-dates]
//             [--no-ip] [--no-ou] [--lf] [--shape many-users|few-users|many-pages] [-o FILE]
// --shape few-users gives Format 8 users several overlapping sessions each (use it with a few
// hundred --users); many-pages draws web requests from a million pages and twenty thousand agents.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loggen/log_generator.h"

namespace {

bool ParseCount(const char* text, int64_t low, int64_t high, int64_t* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != 0 || v < low || v > high) return false;
    *out = v;
    return true;
}

int Usage(const char* argument) {
    std::fprintf(stderr, "qn-loggen: bad argument %s (see the comment at the top of tools/loggen/main.cpp)\n",
                 argument);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    LogGenOptions options;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        int64_t n = 0;
        auto number = [&](int64_t low, int64_t high) {
            if (!ParseCount(value, low, high, &n)) return false;
            ++i;
            return true;
        };
        if (!std::strcmp(a, "--kind")) {
            if (!LogKindOfName(value, &options.kind)) return Usage(a);
            ++i;
        } else if (!std::strcmp(a, "--shape")) {
            if (!TrafficShapeOfName(value, &options.shape)) return Usage(a);
            ++i;
        } else if (!std::strcmp(a, "--variable-dates")) {
            options.variableDates = true;
        } else if (!std::strcmp(a, "--no-ip")) {
            options.ipColumn = false;
        } else if (!std::strcmp(a, "--no-ou")) {
            options.ouColumn = false;
        } else if (!std::strcmp(a, "--lf")) {
            options.crlf = false;
        } else if (!std::strcmp(a, "-o")) {
            if (!value) return Usage(a);
            outPath = value;
            ++i;
        } else if (!std::strcmp(a, "--seed")) {
            if (!number(0, INT64_MAX)) return Usage(a);
            options.seed = static_cast<uint64_t>(n);
        } else if (!std::strcmp(a, "--lines")) {
            if (!number(1, INT64_MAX / 4)) return Usage(a);
            options.lines = n;
        } else if (!std::strcmp(a, "--users")) {
            if (!number(1, INT32_MAX)) return Usage(a);
            options.users = static_cast<int32_t>(n);
        } else if (!std::strcmp(a, "--addresses")) {
            if (!number(1, INT32_MAX)) return Usage(a);
            options.addresses = static_cast<int32_t>(n);
        } else if (!std::strcmp(a, "--orgunits")) {
            if (!number(1, INT32_MAX)) return Usage(a);
            options.orgUnits = static_cast<int32_t>(n);
        } else if (!std::strcmp(a, "--date")) {
            if (!number(19000101, 20501231)) return Usage(a);
            options.startDate = static_cast<int32_t>(n);
        } else if (!std::strcmp(a, "--days")) {
            if (!number(1, 3660)) return Usage(a);
            options.days = static_cast<int32_t>(n);
        } else {
            return Usage(a);
        }
    }
    std::string why;
    if (CheckLogGenOptions(options, &why) != 0) {
        std::fprintf(stderr, "qn-loggen: %s\n", why.c_str());
        return 2;
    }
    if (outPath) {
        const StatusCode status = WriteGeneratedLog(options, outPath, nullptr);
        if (status != 0) {
            std::fprintf(stderr, "qn-loggen: cannot write %s (%d)\n", outPath, status);
            return 1;
        }
        return 0;
    }
    CLogGenerator generator(options);
    std::string block;
    for (bool more = true; more;) {
        block.clear();
        while (block.size() < 60000 && (more = generator.AppendNextLine(block))) {
        }
        if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) {
            std::fprintf(stderr, "qn-loggen: cannot write to the standard output\n");
            return 1;
        }
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "qn-loggen: cannot write to the standard output\n");
        return 1;
    }
    return 0;
}
