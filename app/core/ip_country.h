// The IP-to-country table: the ranges of "ip-to-country.csv" in the program's folder, loaded from
// idle time in batches, and the look-up of an address's two-letter country code.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTextFile;
class CVozevevaApp;

struct IpCountryRange {
    uint32_t From;
    uint32_t To;
    char Code[2];  // not NUL-terminated
};

// The loader's state (once per program run).
struct IpCountryLoader {
    int32_t Phase = 0;  // 0 not opened, 1 loading, 2 done
    std::unique_ptr<CTextFile> File;
    uint8_t Spare = 0;
    uint8_t Enabled = 1;  // 0 when the data file does not exist
    int16_t Quoted = 0;   // 1 when the first line has a double quote
    uint32_t LastFrom = 0;
    int64_t LinesSkipped = 0;
};

// Non-empty lines per batch.
constexpr int kCountryLinesPerBatch = 500;

IpCountryLoader& CountryLoader();
std::vector<IpCountryRange>& IpCountryRanges();
// Back to the start: no ranges, phase 0, enabled. `folder` replaces the program's folder as the
// place of the data file (empty: the program's folder).
void ResetCountryLoader(const std::string& folder = std::string());

int OpenIp4CountryFile(CVozevevaApp& app);
int ReadIp4CountryLines(CVozevevaApp& app);
// The IPv6 pair reads on through the file the IPv4 open made: its own file is never opened.
int OpenIp6CountryFile(CVozevevaApp& app);
int ReadIp6CountryLines(CVozevevaApp& app);
// 1 when the file's first line is non-empty and holds a double quote; the file is closed after.
int DetectCsvQuoting(CTextFile& file);
// One data line into a range; false (nothing stored) for a line that is not two unsigned 32-bit
// numbers with To >= From and a code of two or more characters.
bool ParseCountryLine(std::string_view line, bool quoted, IpCountryRange* range);

// The idle step of the loader, and whether it is still loading.
void CountryLoaderStep(CVozevevaApp& app);
bool CountriesLoading();

// The two-letter code of a dotted-quad address ("Unknown" for anything else, or an address no
// range holds, or a code the country table lacks). The text stays valid for the program's run.
const char* CountryCodeOfAddress(std::string_view address);
const char* LookUpCountryCode(std::string_view address);
// Exactly four decimal numbers 0-255 separated by points and nothing after.
bool ParseIp4Address(std::string_view text, uint32_t* value);
