// One input file of a run: its stored record, its whole name and path, its size and the open text
// file while it is identified or read.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/analysis_records.h"
#include "runtime/time/dates.h"

class CTextFile;

// The most log files one run takes: a file's index is stored in 16 bits in its record and in the
// saved analysis, so a file past this count would be counted under another file's index.
constexpr int32_t kMaxInputFiles = 32767;

struct InputFile {
    InputFile();
    ~InputFile();
    InputFile(InputFile&&) noexcept;
    InputFile& operator=(InputFile&&) noexcept;

    // The stored layout; Name holds the name cut to 63 bytes, Size the length saturated at 32 bits.
    InputFileRecord record{};
    std::string name;       // the whole name, without folder
    std::string path;       // folder and name
    int64_t size = 0;       // the whole length
    std::optional<DateRecord> fileDate;  // the header's date with fixed dates
    std::unique_ptr<CTextFile> file;     // made when the file is identified; closed when not in use

    int32_t kind() const { return record.Kind; }
    bool hasIp() const { return record.HasIpColumn == 1; }
    bool hasOu() const { return record.HasOuColumn == 1; }
    char delimiter() const { return record.Delimiter[0]; }
    // Closes the text file when it is open.
    void Close();
};
