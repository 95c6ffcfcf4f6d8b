// The saved-analysis file's derived forms: scrambling, name lists, map blobs and country shares.
#include "data/qnl_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/preferences.h"
#include "runtime/debuglog.h"

namespace qnl {
const ProtocolTable kProtocolTables[12] = {
    {MakeFourCC("Qten"), pref::Quillane, 0x2, 1},        {MakeFourCC("Vten"), pref::Voice, 0x4000, 2},
    {MakeFourCC("Hten"), pref::Web, 0x10000, 5},         {MakeFourCC("Pten"), pref::Pop, 0x20000, 6},
    {MakeFourCC("Iten"), pref::Imap, 0x40000, 7},        {MakeFourCC("Sten"), pref::Smtp, 0x100000, 8},
    {MakeFourCC("Nten"), pref::Nntp, 0x200000, 9},       {MakeFourCC("Ftte"), pref::Ftp, 0x80000, 10},
    {MakeFourCC("Cten"), pref::Cifs, 0x8000000, 13},     {MakeFourCC("Fite"), pref::Finger, 0x2000000, 11},
    {MakeFourCC("Lten"), pref::Ldap, 0x4000000, 12},     {MakeFourCC("Gten"), pref::GatewayActivity, 0x400000, 3},
};
}  // namespace qnl

void PutLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void ScrambleText(std::string& text) {
    for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ qnl::kTableScramble);
}

namespace {
// Combines n bytes with the name scramble byte into `to` (its own inverse).
void ScrambleName(char* to, const char* from, size_t n) {
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<char>(static_cast<uint8_t>(from[i]) ^ qnl::kNameScramble);
}
}  // namespace

std::string WriteNameList(const CKeyedTable& table) {
    // Sized once for the whole names and their zero bytes; each name is then scrambled and searched
    // for the scramble byte in the same pass, and a name cut before it leaves its rest unused.
    size_t total = 0;
    for (const std::string& name : table.Keys()) total += name.size() + 1;
    std::string out(total, '\0');
    char* at = out.data();
    for (const std::string& name : table.Keys()) {
        const char* const from = name.data();
        const size_t size = name.size();
        size_t length = 0;
        for (; length < size && static_cast<uint8_t>(from[length]) != qnl::kNameScramble; ++length) {
            at[length] = static_cast<char>(static_cast<uint8_t>(from[length]) ^ qnl::kNameScramble);
        }
        if (length < size) LogPrintf("Saved analysis: name cut before byte 0xFF: %s\n", name.substr(0, length).c_str());
        at += length + 1;
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

void ReadNameList(std::string_view bytes, CKeyedTable& table) {
    // One name per zero byte (and one after the last): the table is sized once for all of them.
    // A name takes two bytes at least, and the list is outside input: a list of repeated names
    // must not make a large index, so the room made ahead stops at a million names (the table
    // still grows past it as names come).
    const size_t zeros = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    const size_t names = std::min({zeros + 1, bytes.size() / 2 + 1, size_t{1} << 20});
    table.Reserve(static_cast<size_t>(table.GetCount()) + names);
    // Unscrambled whole in one pass; a stored zero byte becomes the scramble byte, which no name
    // holds, so the names are split at it.
    std::string plain(bytes.size(), '\0');
    ScrambleName(plain.data(), bytes.data(), bytes.size());
    // A large table's index mostly misses the processor's cache: the names go in a chunk at a time,
    // each name hashed and its index slot asked for a few names before its turn, so that several
    // slots are on their way at once.
    constexpr size_t kChunk = 1024, kAhead = 8;
    std::vector<std::string_view> chunk;
    chunk.reserve(kChunk);
    uint64_t hashes[kChunk];
    auto addChunk = [&]() {
        const size_t n = chunk.size();
        for (size_t k = 0; k < n && k < kAhead; ++k) {
            hashes[k] = CKeyedTable::HashKey(chunk[k]);
            table.Prefetch(hashes[k]);
        }
        for (size_t k = 0; k < n; ++k) {
            if (k + kAhead < n) {
                hashes[k + kAhead] = CKeyedTable::HashKey(chunk[k + kAhead]);
                table.Prefetch(hashes[k + kAhead]);
            }
            table.AddKey(chunk[k], hashes[k]);
        }
        chunk.clear();
    };
    const char* const base = plain.data();
    size_t i = 0;
    while (i < plain.size()) {
        const void* end = std::memchr(base + i, qnl::kNameScramble, plain.size() - i);
        const size_t stop = end ? static_cast<size_t>(static_cast<const char*>(end) - base) : plain.size();
        chunk.emplace_back(base + i, stop - i);
        if (chunk.size() == kChunk) addChunk();
        i = stop + 1;  // past the separator (or past the end)
    }
    addChunk();
}

std::string FlatMapToBlob(const FlatMap& map) {
    std::string out;
    PutLE32(out, static_cast<uint32_t>(map.size()));
    for (const auto& [k, v] : map) {
        PutLE32(out, static_cast<uint32_t>(k));
        PutLE32(out, static_cast<uint32_t>(v));
    }
    return out;
}

namespace {
// Integers of a blob read one at a time; false once they run out.
struct IntReader {
    std::string_view bytes;
    size_t pos = 0;
    bool Next(int32_t* v) {
        if (bytes.size() - pos < 4) return false;
        *v = static_cast<int32_t>(GetLE32(reinterpret_cast<const uint8_t*>(bytes.data() + pos)));
        pos += 4;
        return true;
    }
};
}  // namespace

bool BlobToFlatMap(std::string_view blob, FlatMap& map) {
    IntReader r{blob};
    int32_t n = 0, k = 0, v = 0;
    if (!r.Next(&n)) return true;
    for (int64_t i = 0; i < n && r.Next(&k) && r.Next(&v); ++i) map[k] = v;
    return true;
}

std::string NestedMapToBlob(const NestedMap& map) {
    std::string out;
    PutLE32(out, static_cast<uint32_t>(map.size()));
    for (const auto& [outer, inner] : map) {
        PutLE32(out, static_cast<uint32_t>(outer));
        PutLE32(out, static_cast<uint32_t>(inner.size()));
        for (const auto& [k, v] : inner) {
            PutLE32(out, static_cast<uint32_t>(k));
            PutLE32(out, static_cast<uint32_t>(v));
        }
    }
    return out;
}

bool BlobToNestedMap(std::string_view blob, NestedMap& map) {
    map.clear();
    IntReader r{blob};
    int32_t n = 0, outer = 0, m = 0, k = 0, v = 0;
    if (!r.Next(&n)) return true;
    for (int64_t i = 0; i < n && r.Next(&outer) && r.Next(&m); ++i) {
        FlatMap& inner = map[outer];
        for (int64_t j = 0; j < m && r.Next(&k) && r.Next(&v); ++j) inner[k] = v;
    }
    return true;
}

namespace {
CountryShare MakeShare(const std::string& code, int32_t count, double total) {
    CountryShare s{};
    s.Country[0] = code.size() > 0 ? code[0] : 0;
    s.Country[1] = code.size() > 1 ? code[1] : 0;
    s.Count = count;
    s.Share = total > 0 ? static_cast<float>(count / total) : 0.0f;
    return s;
}
// Largest share first; equal shares by code, so that the stored order is reproducible.
void SortShares(std::vector<CountryShare>& list) {
    std::stable_sort(list.begin(), list.end(), [](const CountryShare& a, const CountryShare& b) {
        if (a.Share != b.Share) return a.Share > b.Share;
        return std::memcmp(a.Country, b.Country, 2) < 0;
    });
}
}  // namespace

std::vector<std::string> SharePercentTexts(const std::vector<CountryShare>& list) {
    std::vector<int32_t> whole(list.size(), 0);
    std::vector<size_t> order(list.size());
    double sum = 0;
    int64_t given = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const double percent = std::clamp(static_cast<double>(list[i].Share), 0.0, 1.0) * 100.0;
        sum += percent;
        whole[i] = static_cast<int32_t>(percent);
        given += whole[i];
        order[i] = i;
    }
    const auto fraction = [&](size_t i) { return std::clamp(static_cast<double>(list[i].Share), 0.0, 1.0) * 100.0 - whole[i]; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fraction(a) > fraction(b); });
    const int64_t target = std::min<int64_t>(std::llround(sum), 100);
    for (size_t k = 0; k < order.size() && given < target; ++k, ++given) ++whole[order[k]];
    std::vector<std::string> texts;
    for (int32_t p : whole) texts.push_back(std::to_string(p) + " %");
    return texts;
}

void ComputeCountryShares(const std::vector<std::map<std::string, int32_t>>& fileCounts,
                          std::vector<CountryShare>& runWide, std::vector<std::vector<CountryShare>>& perFile) {
    std::map<std::string, int64_t> total;
    int64_t grand = 0;
    runWide.clear();
    perFile.assign(fileCounts.size(), {});
    for (size_t a = 0; a < fileCounts.size(); ++a) {
        int64_t fileTotal = 0;
        for (const auto& [code, count] : fileCounts[a]) {
            total[code] += count;
            grand += count;
            fileTotal += count;
        }
        for (const auto& [code, count] : fileCounts[a]) {
            perFile[a].push_back(MakeShare(code, count, static_cast<double>(fileTotal)));
        }
        SortShares(perFile[a]);
    }
    for (const auto& [code, count] : total) {
        runWide.push_back(MakeShare(code, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)),
                                    static_cast<double>(grand)));
    }
    SortShares(runWide);
}

namespace {
void PutShare(std::string& out, const CountryShare& s) {
    out.push_back(s.Country[0]);
    out.push_back(s.Country[1]);
    PutLE32(out, static_cast<uint32_t>(s.Count));
    uint32_t bits = 0;
    std::memcpy(&bits, &s.Share, 4);
    PutLE32(out, bits);
}
CountryShare GetShare(const uint8_t* p) {
    CountryShare s{};
    s.Country[0] = static_cast<char>(p[0]);
    s.Country[1] = static_cast<char>(p[1]);
    s.Count = static_cast<int32_t>(GetLE32(p + 2));
    const uint32_t bits = GetLE32(p + 6);
    std::memcpy(&s.Share, &bits, 4);
    return s;
}
}  // namespace

std::string CountrySharesToBlob(const std::vector<CountryShare>& runWide,
                                const std::vector<std::vector<CountryShare>>& perFile, int32_t showCount) {
    const size_t n = showCount <= 0 ? 0 : std::min(runWide.size(), static_cast<size_t>(showCount));
    std::string out;
    const CountryShare zero{};
    auto block = [&](const std::vector<CountryShare>& list) {
        for (size_t i = 0; i < n; ++i) PutShare(out, i < list.size() ? list[i] : zero);
    };
    block(runWide);
    for (const auto& list : perFile) block(list);
    return out;
}

void BlobToCountryShares(std::string_view blob, int32_t files, int32_t showCount,
                         std::vector<CountryShare>& runWide, std::vector<std::vector<CountryShare>>& perFile) {
    runWide.clear();
    perFile.clear();
    if (files < 0 || files > qnl::kMaxFiles) return;
    const size_t blocks = static_cast<size_t>(files) + 1;
    const size_t t = blob.size() / qnl::kCountryShareBytes / blocks;
    const size_t m = showCount <= 0 ? 0 : std::min(t, static_cast<size_t>(showCount));
    const auto* p = reinterpret_cast<const uint8_t*>(blob.data());
    auto read = [&](size_t b, std::vector<CountryShare>& list) {
        for (size_t i = 0; i < m; ++i) list.push_back(GetShare(p + (b * t + i) * qnl::kCountryShareBytes));
    };
    read(0, runWide);
    perFile.resize(static_cast<size_t>(files));
    for (size_t f = 0; f < static_cast<size_t>(files); ++f) read(f + 1, perFile[f]);
}
