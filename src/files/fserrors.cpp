// Mapping of system error numbers to the file-system status codes, with the FSERR/FSTB logging.
// POSIX errno values are first turned into the classic system numbering that the code table and
// the log levels are written in, so that FSERR keeps its meaning.
#include "files/fserrors.h"

#include <cerrno>
#include <cstring>

#include "runtime/services/settings.h"
#include "files/fslog.h"

namespace {

// Turns errno values and system error numbers into status codes, logging them on the way. MapErrno
// first converts an errno to a system number, then MapFileSystemError looks that number up in the
// range table, which gives both the code and the logging level. The FSERR and FSTB settings are
// cached in two variables, where -1 means not read yet; the mapping loads them on first use and a
// reset makes it load them again.
int gFsErr = -1;
int gFsTb = -1;

// A row is logged when FSERR is at least `level`. With FSERR 2, number 5 (level 2) is logged and
// number 2 (level 3) is not; at the default 0 every listed error stays silent.
struct ErrorRow {
    uint16_t first;
    uint16_t last;
    StatusCode code;
    uint8_t level;
};

// System error numbers (ranges inclusive), their code and the FSERR level from which they are logged.
constexpr ErrorRow kErrorTable[] = {
    {20, 24, 4101, 1}, {26, 27, 4101, 1}, {30, 31, 4101, 1}, {107, 107, 4101, 1},
    {28, 29, 4102, 1}, {39, 39, 4102, 1}, {112, 112, 4102, 1},
    {111, 111, 4103, 1}, {122, 122, 4103, 1}, {154, 154, 4103, 1}, {206, 206, 4103, 1}, {275, 275, 4103, 1},
    {2, 3, 4105, 3},
    {51, 51, 4105, 2}, {55, 55, 4105, 2}, {67, 67, 4105, 2}, {123, 123, 4105, 2}, {125, 128, 4105, 2},
    {136, 137, 4105, 2}, {161, 161, 4105, 2}, {187, 187, 4105, 2}, {203, 203, 4105, 2},
    {52, 52, 4106, 1}, {85, 85, 4106, 1}, {80, 80, 4106, 2}, {183, 183, 4106, 2},
    {18, 18, 4107, 3}, {38, 38, 4107, 3}, {259, 259, 4107, 3},
    {8, 8, 4108, 1}, {14, 14, 4108, 1}, {1455, 1455, 4108, 1},
    {50, 50, 4110, 1}, {119, 120, 4110, 1},
    {110, 110, 4111, 1},
    {82, 82, 4112, 2},
    {17, 17, 4116, 1},
    {5, 5, 4117, 2},
    {12, 12, 4117, 1}, {16, 16, 4117, 1}, {32, 33, 4117, 1}, {65, 65, 4117, 1}, {86, 86, 4117, 1},
    {101, 102, 4117, 1}, {104, 104, 4117, 1}, {108, 108, 4117, 1}, {121, 121, 4117, 1},
    {133, 135, 4117, 1}, {138, 146, 4117, 1}, {148, 150, 4117, 1}, {162, 162, 4117, 1},
    {167, 167, 4117, 1}, {170, 170, 4117, 1}, {207, 207, 4117, 1}, {210, 210, 4117, 1},
    {212, 212, 4117, 1}, {998, 998, 4117, 1}, {1326, 1331, 4117, 1}, {1380, 1380, 4117, 1},
    {1385, 1385, 4117, 1},
    {15, 15, 4119, 2}, {1005, 1005, 4119, 1}, {1231, 1231, 4119, 1}, {1785, 1785, 4119, 1},
    {4, 4, 4121, 1}, {36, 36, 4121, 1}, {84, 84, 4121, 1}, {89, 89, 4121, 1}, {100, 100, 4121, 1},
    {103, 103, 4121, 1}, {106, 106, 4121, 1}, {113, 113, 4121, 1}, {147, 147, 4121, 1},
    {152, 152, 4121, 1}, {155, 155, 4121, 1}, {164, 164, 4121, 1}, {214, 214, 4121, 1},
    {277, 277, 4121, 1}, {298, 298, 4121, 1}, {1450, 1454, 4121, 1}, {1816, 1816, 4121, 1},
    {19, 19, 4123, 1},
    {1, 1, 4125, 1}, {6, 7, 4125, 1}, {9, 10, 4125, 1}, {13, 13, 4125, 1}, {87, 87, 4125, 1},
    {114, 114, 4125, 1}, {117, 118, 4125, 1}, {124, 124, 4125, 1}, {130, 130, 4125, 1},
    {151, 151, 4125, 1}, {153, 153, 4125, 1}, {157, 160, 4125, 1}, {173, 174, 4125, 1},
    {180, 180, 4125, 1}, {186, 186, 4125, 1}, {208, 209, 4125, 1}, {215, 215, 4125, 1},
    {254, 255, 4125, 1}, {266, 267, 4125, 1},
    {53, 54, 4126, 1}, {56, 64, 4126, 1}, {66, 66, 4126, 1}, {68, 72, 4126, 1}, {88, 88, 4126, 1},
    {11, 11, 4127, 1}, {129, 129, 4127, 1}, {182, 182, 4127, 1}, {188, 202, 4127, 1},
    {25, 25, 4128, 1}, {131, 132, 4128, 1},
};

// Both ends of a range count, so 20 and 24 give the same row. The first match wins, so ranges
// should not overlap.
const ErrorRow* FindRow(uint32_t number) {
    for (const ErrorRow& row : kErrorTable) {
        if (number >= row.first && number <= row.last) return &row;
    }
    return nullptr;
}

// errno values outside the table are numbered from here, so they stay unexpected (4113).
constexpr uint32_t kUnlistedErrnoBase = 10000;

struct ErrnoRow {
    int err;
    uint32_t number;
};

// Read in both directions. Several errno values share a number, and the way back takes the first
// row, so order matters: 5 is described by the text of EACCES, not of EPERM or EISDIR.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, 2},      {ENOTDIR, 3},     {EMFILE, 4},      {ENFILE, 4},      {EACCES, 5},
    {EPERM, 5},       {EISDIR, 5},      {EBADF, 6},       {ENOMEM, 8},      {EXDEV, 17},
    {EROFS, 19},      {EIO, 30},        {EBUSY, 32},      {ETXTBSY, 32},    {EAGAIN, 33},
    {EEXIST, 80},     {EINVAL, 87},     {ENOSPC, 112},    {EDQUOT, 112},    {EFBIG, 112},
    {ENAMETOOLONG, 206}, {ENOTEMPTY, 145}, {ESPIPE, 131}, {ENXIO, 15},      {ENODEV, 15},
    {ENOSYS, 50},     {EOPNOTSUPP, 50}, {ENETDOWN, 59},   {ENETUNREACH, 59}, {EHOSTUNREACH, 59},
    {ETIMEDOUT, 59},  {ESTALE, 59},     {ENOTCONN, 59},   {ELOOP, 1921},
};

// The errno whose text describes a system error number, or 0.
int ErrnoForNumber(uint32_t number) {
    // Undoes the numbering of unlisted values: EPIPE, 32 on Linux, becomes 10032 and is turned
    // back into 32 here.
    if (number > kUnlistedErrnoBase && number < kUnlistedErrnoBase + 4096) {
        return static_cast<int>(number - kUnlistedErrnoBase);
    }
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.number == number) return row.err;
    }
    return 0;
}

void ReadSettings() {
    if (gFsErr == -1) gFsErr = GetSettingInt("Debug", "FSERR", 0);
    if (gFsTb == -1) gFsTb = GetSettingInt("Debug", "FSTB", 0);
}

}  // namespace

// Takes effect at the next MapFileSystemError call, which reads both settings again.
void ResetFileSystemErrorSettings() {
    gFsErr = -1;
    gFsTb = -1;
}

uint32_t SystemErrorFromErrno(int err) {
    if (err == 0) return 0;
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.err == err) return row.number;
    }
    // The sum matches no row of the error table, so such an error is always logged and mapped to
    // kFsUnexpected.
    return kUnlistedErrnoBase + static_cast<uint32_t>(err);
}

StatusCode MapErrno(int err) { return MapFileSystemError(SystemErrorFromErrno(err)); }

void LogFileSystemError(uint32_t error, int traceback) {
    FileLogLine("Unexpected file system error code: %d (%08Xh)", static_cast<int32_t>(error), error);
    int err = ErrnoForNumber(error & 0xFFFF);
    if (err != 0) {
        char buffer[256];
        // This form of strerror_r may return a fixed string and leave `buffer` untouched, so only
        // the returned pointer may be read.
        const char* text = strerror_r(err, buffer, sizeof(buffer));
        if (text && *text) {
            std::string message(text);
            while (!message.empty() && (message.back() == '\r' || message.back() == '\n')) {
                message.pop_back();
            }
            FileLogLine("Windows error %d is \"%s\"", static_cast<int32_t>(error), message.c_str());
        }
    }
    if (traceback) FileLogTraceback();
}

// Only the low 16 bits are looked up, so 0x80070005 is treated as 5 and gives 4117, while the log
// shows the full value. A number whose low half is 0 counts as success.
StatusCode MapFileSystemError(uint32_t error) {
    ReadSettings();
    uint32_t low = error & 0xFFFF;
    if (low == 0) return 0;
    if (const ErrorRow* row = FindRow(low)) {
        if (gFsErr >= row->level) LogFileSystemError(error, gFsTb);
        return row->code;
    }
    // These two numbers have no row, so after this message they go on to the unexpected case
    // below.
    if (low == 1392 || low == 1393) {
        FileLogLine("*** File system damage discovered - run CHKDSK ***");
    }
    // A value that is already a status code passes through unchanged, so mapping a result twice
    // does no harm.
    if (error >= 4101 && error <= 4128) return static_cast<StatusCode>(error);
    // Unlisted numbers are logged whatever FSERR says. ELOOP takes this way: it becomes 1921,
    // which has no row.
    LogFileSystemError(error, gFsTb);
    return kFsUnexpected;
}
