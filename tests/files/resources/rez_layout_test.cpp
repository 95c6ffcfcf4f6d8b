// Containers laid out as the writer lays them out always open; each refusal the reader adds to the
// format's own checks has a container that it refuses with its code. Stale temporaries of
// interrupted saves are cleared when a container is next opened for writing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "rez_test_util.h"
#include "platform/os/regular_file.h"
#include "support/test_support.h"

using namespace reztest;

namespace {

struct Res {
    int16_t id;
    const char* name;  // null: no name
    std::string data;
};
struct TypeRes {
    const char* type;
    std::vector<Res> res;
};

// Offsets of interest in a built container, for the tests that damage it.
struct Layout {
    size_t map = 0;        // position of the map
    size_t typeList = 0;   // position of the type list's count field
    size_t refs = 0;       // position of the first reference entry
    size_t names = 0;      // position of the name list
    uint32_t dataLength = 0;
};

// A container built field by field from the format's description: data offset 256 with zero bytes
// before it, each resource's data packed in reference order, the map at the end with type-list
// offset 28, each type's references contiguous after all type entries, then the names.
std::string Build(const std::vector<TypeRes>& types, Layout* layout = nullptr) {
    std::string data, refs, names;
    std::string typeEntries;
    int refIndex = 0;
    const int typeCount = static_cast<int>(types.size());
    for (const TypeRes& t : types) {
        typeEntries += std::string(t.type, 4);
        Put16(&typeEntries, static_cast<uint16_t>(t.res.size() - 1));
        Put16(&typeEntries, static_cast<uint16_t>(2 + 8 * typeCount + 12 * refIndex));
        for (const Res& r : t.res) {
            Put16(&refs, static_cast<uint16_t>(r.id));
            if (r.name) {
                Put16(&refs, static_cast<uint16_t>(names.size()));
                names += static_cast<char>(std::string(r.name).size());
                names += r.name;
            } else {
                Put16(&refs, 0xFFFF);
            }
            Put32(&refs, static_cast<uint32_t>(data.size()));  // attributes 0
            Put32(&refs, 0);
            Put32(&data, static_cast<uint32_t>(r.data.size()));
            data += r.data;
            ++refIndex;
        }
    }
    std::string s = Container(data, typeEntries + refs, names, typeCount - 1);
    if (layout) {
        layout->map = 256 + data.size();
        layout->typeList = layout->map + 28;
        layout->refs = layout->typeList + 2 + typeEntries.size();
        layout->names = layout->refs + refs.size();
        layout->dataLength = static_cast<uint32_t>(data.size());
    }
    return s;
}

void Set32(std::string* s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
void Set16(std::string* s, size_t at, uint16_t v) {
    (*s)[at] = static_cast<char>(v >> 8);
    (*s)[at + 1] = static_cast<char>(v & 0xFF);
}

FourCC TypeOf(const char* t) { return MakeFourCC(t[0], t[1], t[2], t[3]); }

StatusCode Read(const std::string& bytes, RezMap* map) {
    RezMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ReadRezMap(source, map);
}

const std::vector<TypeRes> kSample = {
    {"QNgl", {{128, "Global settings", std::string(40, 'g')}}},
    {"WFil", {{1, nullptr, "filter one"}, {2, "second", ""}, {-3, nullptr, std::string(300, 'w')}}},
    {"ZWcs", {{0, nullptr, std::string("\xFD\xE9", 2)}}},
    {"QNvl", {{7105, "Voice view", ""}, {7106, "Voice view", "same name, own entry"}}},
};

TEST(RezLayout, ContainersLaidOutByTheFormatOpen) {
    RezMap map;
    ASSERT_EQ(Read(Build(kSample), &map), kNoErr);
    ASSERT_EQ(map.types.size(), 4u);
    EXPECT_EQ(map.types[1].refs.size(), 3u);
    ASSERT_NE(map.Find(MakeFourCC("QNvl"), 7106), nullptr);
    EXPECT_EQ(map.Find(MakeFourCC("QNvl"), 7106)->name, "Voice view");
    // One type, one empty unnamed resource: the smallest container with data.
    EXPECT_EQ(Read(Build({{"TEXT", {{1, nullptr, ""}}}}), &map), kNoErr);
}

TEST(RezLayout, ContainersWrittenByTheWriterOpen) {
    qntest::TempDir dir;
    const std::string path = dir.file("written.rez");
    ZWFile* file = DiskFileAt(path);
    CRezFmt* rez = new CRezFmt();
    ASSERT_EQ(rez->Create(&file, MakeFourCC("QNdf"), MakeFourCC("QNde")), kNoErr);
    for (const TypeRes& t : kSample) {
        if (std::string(t.type) == "ZWcs") continue;  // written by SetCodePage below
        for (const Res& r : t.res) {
            MemHandle h = HandleOf(r.data);
            if (r.name) {
                ASSERT_EQ(rez->AddResource(h, TypeOf(t.type), r.id, PStr(r.name)), kNoErr);
            } else {
                ASSERT_EQ(rez->AddResource(h, TypeOf(t.type), r.id, nullptr), kNoErr);
            }
        }
    }
    rez->SetCodePage(65001);
    // A second save after a change moves grown data to the end.
    MemHandle grown = HandleOf(std::string(500, 'x'));
    ASSERT_EQ(rez->AddResource(grown, MakeFourCC("WFil"), 9, PStr("grown")), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->RemoveResource(MakeFourCC("WFil"), 2);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    rez->Dispose();

    const std::string bytes = qntest::ReadFileBytes(path);
    RezMap map;
    EXPECT_EQ(Read(bytes, &map), kNoErr);
    CRezFmt* again = new CRezFmt();
    ZWFile* reopen = DiskFileAt(path);
    EXPECT_EQ(again->Open(&reopen, true), kNoErr);
    EXPECT_EQ(BytesOf(again->GetResource(MakeFourCC("WFil"), -3)), std::string(300, 'w'));
    EXPECT_EQ(BytesOf(again->GetNamedResource(MakeFourCC("QNvl"), PStr("Voice view"))), "");
    if (reopen) reopen->Dispose();
    again->Dispose();
}

TEST(RezLayout, EachStricterRefusalHasItsCode) {
    Layout at;
    const std::string good = Build(kSample, &at);
    struct Case {
        const char* what;
        std::string bytes;
        StatusCode expected;
    };
    std::vector<Case> cases;
    {
        std::string b = good;  // the data area starting inside the header
        Set32(&b, 0, 8);
        cases.push_back({"data offset below 16", b, kRezDamaged});
    }
    {
        std::string b = good;  // the data area running into the map
        Set32(&b, 8, at.dataLength + 4);
        cases.push_back({"data area into the map", b, kRezDamaged});
    }
    {
        std::string b = good;  // second type's list two bytes off an entry boundary
        Set16(&b, at.typeList + 2 + 8 + 6, static_cast<uint16_t>(2 + 8 * 4 + 12 * 1 + 2));
        cases.push_back({"reference list not 2 + 8T + 12k", b, kRezErrOpenRejected});
    }
    {
        std::string b = good;  // the last type claiming one entry more than there are
        Set16(&b, at.typeList + 2 + 3 * 8 + 4, 2);
        cases.push_back({"entries past the reference entries", b, kRezErrOpenRejected});
    }
    {
        std::string b = good;  // the last name's text running past the name list
        const size_t lastName = b.size() - std::string("Voice view").size() - 1;
        b[lastName] = 20;
        cases.push_back({"name text past the name list", b, kRezErrOpenRejected});
    }
    {
        std::string b = good + std::string(7 * 256 + 1, '\0');  // more than 256 bytes per reference
        cases.push_back({"name list longer than any valid one", b, kRezErrOpenRejected});
    }
    {
        std::string b = good;  // the first reference's data at the end of the data area
        Set32(&b, at.refs + 4, at.dataLength);
        cases.push_back({"data outside the data area", b, kRezDamaged});
    }
    {
        std::string b = good;  // the second reference pointing into the first one's bytes
        Set32(&b, at.refs + 12 + 4, 4);
        cases.push_back({"data sharing bytes", b, kRezDamaged});
    }
    {
        std::string b = good;  // the first resource's length running past the data area
        Set32(&b, 256, at.dataLength);
        cases.push_back({"data length past the data area", b, kRezDamaged});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.bytes.size() >= good.size(), true);
        RezMap map;
        EXPECT_EQ(Read(c.bytes, &map), c.expected);
    }
}

TEST(RezLayout, StaleTemporariesOfInterruptedSavesAreRemoved) {
    qntest::TempDir dir;
    const std::string path = dir.file("doc.rez");
    {
        ZWFile* file = DiskFileAt(path);
        CRezFmt* rez = new CRezFmt();
        ASSERT_EQ(rez->Create(&file, 0, 0), kNoErr);
        rez->Dispose();
    }
    const time_t old = time(nullptr) - 120;
    auto makeTemp = [&](const std::string& name, bool aged) {
        const std::string p = dir.file(name);
        qntest::WriteFileBytes(p, "half a save");
        if (aged) {
            struct timespec times[2] = {{old, 0}, {old, 0}};
            utimensat(AT_FDCWD, p.c_str(), times, 0);
        }
        return p;
    };
    const std::string stale = makeTemp(SiblingTempName("doc.rez", "a1B2c3"), true);
    const std::string fresh = makeTemp(SiblingTempName("doc.rez", "Z9y8X7"), false);   // maybe a save running now
    const std::string held = makeTemp(SiblingTempName("doc.rez", "Held00"), true);     // open in this process
    const std::string otherName = makeTemp(SiblingTempName("other.rez", "a1B2c3"), true);  // another file's, ours too
    const std::string longer = makeTemp(SiblingTempName("doc.rez", "a1B2c3d"), true);  // not the pattern
    const std::string users = makeTemp(".doc.rez.a1B2c3", true);  // a user's: no mark
    int heldFd = open(held.c_str(), O_RDONLY);
    ASSERT_GE(heldFd, 0);

    // Opening for reading changes nothing.
    CRezFmt* rez = new CRezFmt();
    ZWFile* file = DiskFileAt(path);
    ASSERT_EQ(rez->Open(&file, true), kNoErr);
    rez->Dispose();
    EXPECT_TRUE(qntest::FileExists(stale));

    rez = new CRezFmt();
    file = DiskFileAt(path);
    ASSERT_EQ(rez->Open(&file, false), kNoErr);
    rez->Dispose();
    close(heldFd);
    EXPECT_FALSE(qntest::FileExists(stale));
    EXPECT_TRUE(qntest::FileExists(fresh));
    EXPECT_TRUE(qntest::FileExists(held));
    EXPECT_FALSE(qntest::FileExists(otherName));
    EXPECT_TRUE(qntest::FileExists(longer));
    EXPECT_TRUE(qntest::FileExists(users));
}

}  // namespace
