// The saved-analysis file's fixed forms: resource types, record sizes, the two scramble bytes, and
// the derived forms stored in it (name lists, scrambled text tables, map blobs, country shares).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/keyed_table.h"
#include "platform/os/base_types.h"

namespace qnl {
constexpr FourCC kVerh = MakeFourCC("Verh"), kVers = MakeFourCC("Vers"), kQNgl = MakeFourCC("QNgl"),
                 kQNla = MakeFourCC("QNla"), kQNfn = MakeFourCC("QNfn"), kFNum = MakeFourCC("FNum"),
                 kQNdt = MakeFourCC("QNdt"), kQnli = MakeFourCC("Qnli"), kQnlc = MakeFourCC("Qnlc"),
                 kUAct = MakeFourCC("UAct"), kActi = MakeFourCC("Acti"), kActc = MakeFourCC("Actc"),
                 kQNip = MakeFourCC("QNip"), kIp2d = MakeFourCC("ip2d"), kQNou = MakeFourCC("QNou"),
                 kFUid = MakeFourCC("FUid"), kXcon = MakeFourCC("xcon"), kXfol = MakeFourCC("xfol"),
                 kXdoc = MakeFourCC("xdoc"), kXcfd = MakeFourCC("xcfd"), kQNpr = MakeFourCC("QNpr"),
                 kSfmk = MakeFourCC("sfmk"),
                 // The file name the analysis was saved under: a dated copy of it is known as the
                 // program's own by this (readers of the analysis pass it by).
                 kSvnm = MakeFourCC("Svnm");
constexpr char kSignature[] = "QNLA";
constexpr int kVersion = 1100;
constexpr size_t kPreferencesBytes = 14044, kAnalysisStateBytes = 3712, kInputFileBytes = 108,
                 kFileAnalysisBytes = 2636, kPerfSampleBytes = 120, kCountryShareBytes = 10,
                 kContainerLinkBytes = 16, kUserEventRecordBytes = 18;
// Text tables are combined with one byte, names with another. 0xFF never occurs in UTF-8, so a
// name never holds the byte that would end it early when read back.
constexpr uint8_t kTableScramble = 0xFE;
constexpr uint8_t kNameScramble = 0xFF;
// The most files a saved analysis may name (resource ids are 16-bit).
constexpr int32_t kMaxFiles = 32767;

// One protocol's login-table resource.
struct ProtocolTable {
    FourCC type;
    size_t switchOffset;  // Preferences field
    int32_t mask;
    int32_t index;
};
extern const ProtocolTable kProtocolTables[12];
}  // namespace qnl

// Text tables: each byte combined with the table scramble byte (its own inverse).
void ScrambleText(std::string& text);

// Name lists: the names in index order, each scrambled and ended by a zero byte. A name holding the
// name scramble byte is stored cut before it, so that it stays one entry.
std::string WriteNameList(const CKeyedTable& table);
// Adds the names of a stored list to the table in order; the walk ends at the last byte.
void ReadNameList(std::string_view bytes, CKeyedTable& table);

// Map blobs, little-endian 32-bit integers: n, then key and value pairs; nested: N, then per outer
// key its inner map. Reading stops where the integers run out and never reserves by a count.
using FlatMap = std::map<int32_t, int32_t>;
using NestedMap = std::map<int32_t, FlatMap>;
std::string FlatMapToBlob(const FlatMap& map);
bool BlobToFlatMap(std::string_view blob, FlatMap& map);
std::string NestedMapToBlob(const NestedMap& map);
bool BlobToNestedMap(std::string_view blob, NestedMap& map);

// Country shares.
struct CountryShare {
    char Country[2];
    int32_t Count;
    float Share;
};
// The run-wide list (largest share first, equal shares by code) and one list per file, from the
// per-file counts of country code to distinct addresses.
void ComputeCountryShares(const std::vector<std::map<std::string, int32_t>>& fileCounts,
                          std::vector<CountryShare>& runWide, std::vector<std::vector<CountryShare>>& perFile);
// Each share of `list` as a whole percent, "N %": rounded so that together they make the percent
// the list's shares make (100 for a whole list) rather than falling short by their cut fractions,
// the largest fractions rounded up first.
std::vector<std::string> SharePercentTexts(const std::vector<CountryShare>& list);
// The 'ip2d' bytes: files + 1 blocks of n records, n the smaller of the run-wide count and
// `showCount`; a short list is padded with zero records.
std::string CountrySharesToBlob(const std::vector<CountryShare>& runWide,
                                const std::vector<std::vector<CountryShare>>& perFile, int32_t showCount);
// Reads 'ip2d' for `files` files: block length = bytes / 10 / (files + 1), each list the first
// min(block, showCount) records (a negative showCount keeps none).
void BlobToCountryShares(std::string_view blob, int32_t files, int32_t showCount,
                         std::vector<CountryShare>& runWide, std::vector<std::vector<CountryShare>>& perFile);

// Little-endian helpers of the stored forms.
void PutLE32(std::string& out, uint32_t v);
uint32_t GetLE32(const uint8_t* p);
