// The forms field.
#include "fields/forms_field.h"

#include <array>
#include <cstring>

#include "files/resources/resource_chain.h"
#include "graphics/controls/res_name_list.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Supplies a choice list that is computed once and then kept. GetChoices turns the type bits into
// resource types, hides the unwanted files for the length of the search and stores the finished
// handle in built_, which later calls return directly. SetProperty drops that handle when the type
// bits change, and the destructor frees what is left. The field keeps ownership, so a caller only
// borrows the handle.
const PropertyTableEntry kFormsFieldTable[] = {
    {"CFormsField", propCString, 0, 0, 60},
    QN_CHOICE_PROPERTY_ROWS(CFormsField),
    {"FormTypes", propLong, QN_PROPERTY_OFFSET(CFormsField, formTypes_), 0, 72},
    {"ExcludeID", propShort, QN_PROPERTY_OFFSET(CFormsField, excludeId_), 0, 117},
    {"IncludeBlank", propShort, QN_PROPERTY_OFFSET(CFormsField, includeBlank_), 0, 118},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeFormsField() { return new CFormsField(); }

// While the list is collected only the files the types ask for are searched; every link comes
// back on every return path.
class NarrowedChain {
public:
    explicit NarrowedChain(int32_t formTypes) {
        // Each link is saved before it may be set to null, since the destructor writes back the
        // whole array and not just the links that were hidden.
        for (int link = 0; link < kResourceLinkCount; ++link) {
            saved_[static_cast<size_t>(link)] = GetResourceLink(link);
            if (!Searched(link, formTypes)) SetResourceLink(link, nullptr);
        }
    }
    ~NarrowedChain() {
        for (int link = 0; link < kResourceLinkCount; ++link) SetResourceLink(link, saved_[static_cast<size_t>(link)]);
    }
    NarrowedChain(const NarrowedChain&) = delete;
    NarrowedChain& operator=(const NarrowedChain&) = delete;

    static bool Searched(int link, int32_t formTypes) {
        switch (link) {
        case kLinkForm: return (formTypes & 0x2) != 0;
        case kLinkLocalisation:
        case kLinkModule: return (formTypes & 0x1) != 0;
        case kLinkSecondExtra:
        case kLinkFirstExtra:
        case kLinkSpare: return true;
        default: return false;  // the application's own files and the document
        }
    }

private:
    std::array<CResourceFile*, kResourceLinkCount> saved_{};
};

}  // namespace

CFormsField::CFormsField() = default;

CFormsField::~CFormsField() {
    if (built_) FreeHandle(&built_);
}

const PropertyTableEntry* CFormsField::GetPropertyTable() const { return kFormsFieldTable; }
bool CFormsField::IsClass(int32_t classId) const { return classId == 60 || CEnum::IsClass(classId); }

StatusCode CFormsField::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    if (id == 72 && data && length >= 4) {
        int32_t types = 0;
        std::memcpy(&types, data, 4);
        // This runs before the base class stores the value, because the comparison needs the old
        // formTypes_. Setting the same types again keeps the list.
        if (types != formTypes_ && built_) FreeHandle(&built_);
    }
    return CEnum::SetProperty(id, data, length, sourceType);
}

void CFormsField::GetValueProperty(int32_t* id, int32_t* type) { CEnum::GetValueProperty(id, type); }

MemHandle CFormsField::GetChoices() {
    if (built_) return built_;
    FourCC types[3];
    int32_t count = 0;
    // With formTypes_ 0x4 two types are collected, QNft and QNfs; with 0x2 just QNfs. The value
    // 0x1 alone selects files but no type, so the method returns 0 before the chain is touched.
    if (formTypes_ & 0x4) types[count++] = MakeFourCC('Q', 'N', 'f', 't');
    if (formTypes_ & 0x8) types[count++] = MakeFourCC('Q', 'N', 'u', 'f');
    if (formTypes_ & (0x2 | 0x4 | 0x10)) types[count++] = MakeFourCC('Q', 'N', 'f', 's');
    if (count == 0) return 0;
    CResourceChoiceList list(excludeId_ != 0);
    {
        NarrowedChain narrowed(formTypes_);
        if (!list.Build(types, count, includeBlank_ != 0)) return 0;
    }
    // An empty result is not stored, so the next call searches again.
    if (GetHandleLength(list.Output()) == 0) return 0;
    built_ = list.TakeOutput();
    return built_;
}

void InstallFormsFieldFactory() { InstallFrameworkClassFactory(60, "CFormsField", &MakeFormsField); }
