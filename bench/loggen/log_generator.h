// A seeded generator of server statistics logs in Format 7: a header line, then records of every
// event kind with the field counts the server writes, for benchmarks, samples and tests. The same
// options and seed always give the same bytes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/base_types.h"

struct LogGenOptions {
    uint64_t seed = 1;
    int64_t lines = 1000;        // every line of the file, the header included
    int32_t users = 10000;       // distinct user IDs the records draw from
    int32_t addresses = 1000;    // distinct client addresses (IPv4, a few IPv6)
    int32_t orgUnits = 40;       // distinct organisational units of the login records
    bool variableDates = false;  // "Dates=Variable": MM/dd/yyyy and 12-hour times with AM/PM
    bool ipColumn = true;        // "IP=Y"
    bool ouColumn = true;        // "OU=Y"
    int32_t startDate = 20261201;  // YYYYMMDD of the first record and of the header
    int32_t days = 1;              // the records spread evenly over this many days
    bool crlf = true;              // CR LF line ends, else LF
};

// Checks the options: counts at least 1, a real start date, at most 3660 days. 0 or kFsBadArgument,
// with a one-line reason in `why` when given.
StatusCode CheckLogGenOptions(const LogGenOptions& options, std::string* why);

class CLogGenerator {
public:
    // The options must have passed CheckLogGenOptions.
    explicit CLogGenerator(const LogGenOptions& options);

    // Appends the next line with its line end to `out`: the header first, then one record per
    // call. Returns false once `lines` lines have been produced (and appends nothing).
    bool AppendNextLine(std::string& out);

    int64_t LinesProduced() const { return produced_; }

    // The server name of the header; seven characters, so that a variable-dates header puts its
    // date at character 20, where the reader looks for the date separator.
    static constexpr const char* kServerName = "QNSERV1";

private:
    uint64_t Next();
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
    void AppendHeader(std::string& out);
    void AppendRecord(std::string& out);
    void AppendDateTime(std::string& out, int64_t secondsFromStart);
    void AppendUser(std::string& out, int32_t user);
    void AppendAddress(std::string& out, int32_t user);
    void AppendOrgUnit(std::string& out, int32_t user);
    void AppendLoginTail(std::string& out, int32_t code, int32_t user);
    void AppendExtras(std::string& out, int32_t code, int32_t count);
    void AppendLineEnd(std::string& out);

    LogGenOptions options_;
    uint64_t state_;
    int64_t produced_ = 0;
    int64_t startDayNumber_ = 0;  // days since 1970-01-01 of startDate
    int64_t spanSeconds_ = 0;
};

// Writes a whole log to `path` (created or replaced). 0, kFsBadArgument for bad options, or the
// failure of opening or writing the file. `bytes` receives the file's length when given.
StatusCode WriteGeneratedLog(const LogGenOptions& options, const char* path, int64_t* bytes);

// The event kinds the generator writes, by event code (1 Login to 41 PublicChat): the name and the
// number of fields of a record without the IP and OU columns.
struct GeneratedEventKind {
    int32_t code;
    const char* name;
    int32_t fields;
};
const GeneratedEventKind* GeneratedEventKinds(int32_t* count);
