// A seeded generator of the server's logs, for benchmarks, samples and tests: statistics files in
// Format 7 and Format 8 (a header line, then records of every event kind with the field counts the
// server writes, Format 8 with sessions, container opens and performance samples), disk-use
// lists, voice call statistics and web access logs, the web requests also in the combined
// access-log format of other web servers. The same options and seed always give the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/base_types.h"

// What is written. kWebCombined writes the requests of kWeb (same options, same seed) in the
// combined access-log format.
enum class LogKind { kFormat7, kFormat8, kDiskUse, kVoice, kWeb, kWebCombined };

// The traffic drawn. kManyUsers: many users with short sessions, web requests for a few hundred
// pages by eight agents. kFewUsers (Format 8): each user keeps several sessions open at once, a
// logout ending one of them (the newest or one at random), so that with a few hundred users
// sessions overlap and last for hours. kManyPages (web): requests for some million distinct pages
// by some twenty thousand distinct agents.
enum class TrafficShape { kManyUsers, kFewUsers, kManyPages };

struct LogGenOptions {
    LogKind kind = LogKind::kFormat7;
    uint64_t seed = 1;
    int64_t lines = 1000;        // every line of the file, the header included
    int32_t users = 10000;       // distinct user IDs the records draw from
    int32_t addresses = 1000;    // distinct client addresses (IPv4, a few IPv6 in statistics files)
    int32_t orgUnits = 40;       // distinct organisational units of the login records
    bool variableDates = false;  // "Dates=Variable": MM/dd/yyyy and 12-hour times with AM/PM
    bool ipColumn = true;        // "IP=Y"
    bool ouColumn = true;        // "OU=Y"
    int32_t startDate = 20261201;  // YYYYMMDD of the first record and of the header
    int32_t days = 1;              // the records spread evenly over this many days
    bool crlf = true;              // CR LF line ends, else LF
    TrafficShape shape = TrafficShape::kManyUsers;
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
    void AppendLoginTail(std::string& out, int32_t code, int32_t user, bool format8 = false);
    void AppendExtras(std::string& out, int32_t code, int32_t count);
    void AppendLineEnd(std::string& out);
    int64_t RecordTime();
    // The other kinds.
    void AppendFormat8Header(std::string& out);
    void AppendFormat8Record(std::string& out);
    void AppendDiskUseLine(std::string& out);
    void AppendVoiceLine(std::string& out);
    void AppendWebLine(std::string& out, bool combined);
    void AppendDocumentationAddress(std::string& out, uint32_t index);

    LogGenOptions options_;
    uint64_t state_;
    int64_t produced_ = 0;
    int64_t startDayNumber_ = 0;  // days since 1970-01-01 of startDate
    int64_t spanSeconds_ = 0;
    int64_t nextSession_ = 100;
    std::unordered_map<int32_t, int64_t> sessionOfUser_;  // Format 8: each user's open session
    // Format 8, few users: each user's open sessions, oldest first.
    std::unordered_map<int32_t, std::vector<int64_t>> openSessions_;
};

// Writes a whole log to `path` (created or replaced). 0, kFsBadArgument for bad options, or the
// failure of opening or writing the file. `bytes` receives the file's length when given.
StatusCode WriteGeneratedLog(const LogGenOptions& options, const char* path, int64_t* bytes);

// The name of a kind as the tool takes it ("format7", "format8", "diskuse", "voice", "web",
// "combined"), and back; false for an unknown name.
const char* LogKindName(LogKind kind);
bool LogKindOfName(const char* name, LogKind* kind);
// The name of a traffic shape ("many-users", "few-users", "many-pages"), and back.
const char* TrafficShapeName(TrafficShape shape);
bool TrafficShapeOfName(const char* name, TrafficShape* shape);

// The event kinds the generator writes, by event code (1 Login to 41 PublicChat): the name and the
// number of fields of a record without the IP and OU columns.
struct GeneratedEventKind {
    int32_t code;
    const char* name;
    int32_t fields;
};
const GeneratedEventKind* GeneratedEventKinds(int32_t* count);
