// Resource name lists.
#include "graphics/controls/res_name_list.h"

#include <algorithm>
#include <cstring>

#include "files/resources/resource_chain.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/formatter.h"
#include "windows/form_template.h"

namespace {

// Turns the resources of some types into the text of a choice list. Build runs the enumeration,
// whose callback hands each resource to OnResource, and that asks Accept before Add.
// CResourceChoiceList only gathers records in Add, because the sorted order is known first in
// Finish, where the text is written. Build then adjusts the end of that text.
constexpr FourCC kReferenceType = MakeFourCC('Q', 'N', 'u', 'f');

int EnumOne(FourCC type, ConstStringPtr name, uint16_t codePage, int32_t id, void* userValue) {
    static_cast<CResNameList*>(userValue)->OnResource(type, id, name, codePage);
    return 0;
}

// ";" and "=" would split an entry of the list: a name shows them as spaces.
void Sanitise(std::string* name) {
    for (char& c : *name)
        if (c == ';' || c == '=' || c == 0) c = ' ';
}

}  // namespace

CResNameList::~CResNameList() {
    if (output_) FreeHandle(&output_);
}

MemHandle CResNameList::TakeOutput() {
    MemHandle h = output_;
    // Cleared so that the destructor and the next Build do not free a handle the caller now owns.
    output_ = 0;
    return h;
}

void CResNameList::OnResource(FourCC type, int32_t id, ConstStringPtr name, uint16_t codePage) {
    if (Accept(type, id) && Add(type, id, name, codePage, output_)) ++count_;
}

bool CResNameList::Build(const FourCC* types, int32_t typeCount, bool addNone) {
    if (output_) FreeHandle(&output_);
    output_ = AllocHandle(0);
    count_ = 0;
    if (!output_) return false;
    for (int32_t i = 0; types && i < typeCount; ++i) EnumResources(types[i], &EnumOne, this);
    if (count_ > 0) Finish(output_, count_);
    const uint32_t n = GetHandleLength(output_);
    // An empty list returns before addNone is looked at, so the " - =0" choice is added only after
    // real entries.
    if (n == 0) return true;
    if (addNone) return AppendHandleBytes(" - =0", output_, 6) == 0;  // with its zero byte
    // "Home=3;Work=5;" becomes "Home=3;Work=5".
    return SetHandleLength(output_, n - 1) == 0;
}

bool CResourceChoiceList::Accept(FourCC type, int32_t id) {
    for (const Record& r : records_)
        if (r.id == id && CompareTypeCodesNoCase(r.type, type)) return false;
    return true;
}

bool CResourceChoiceList::Add(FourCC type, int32_t id, ConstStringPtr name, uint16_t codePage, MemHandle) {
    std::string chosen;
    MemHandle resource = GetResource(type, id);
    if (!resource) return false;
    const uint32_t size = GetHandleLength(resource);
    ReleaseChainResource(&resource);
    FormTemplateHeader header;
    // A resource of 64 bytes or less is loaded under kReferenceType instead of its own type. The
    // template's title wins; the resource name serves when loading fails or the title is empty.
    if (LoadFormTemplate(size <= 64 ? kReferenceType : type, id, &header) == 0 && header.title[0] > 0)
        chosen.assign(reinterpret_cast<const char*>(header.title + 1), header.title[0]);
    if (chosen.empty() && name && name[0] > 0) {
        // A length byte and 255 characters take 256 bytes; the rest is room for text that grows in
        // conversion.
        unsigned char text[512] = {};
        std::memcpy(text, name, static_cast<size_t>(name[0]) + 1);
        if (codePage != kCodePageUtf8 && codePage != 0)
            ConvertPStringCodePage(text, sizeof text, codePage, kCodePageUtf8);
        chosen.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    if (chosen.empty()) return false;
    if (chosen.size() > kLongestName) chosen.resize(kLongestName);
    Sanitise(&chosen);
    records_.push_back(Record{chosen, static_cast<int16_t>(id), type});
    return true;
}

void CResourceChoiceList::Finish(MemHandle output, int32_t) {
    std::vector<Record> sorted = records_;
    // Bytes compare as unsigned, so non-ASCII UTF-8 names follow ASCII ones. Equal names keep the
    // order of enumeration.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Record& a, const Record& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    SetHandleLength(output, 0);
    for (const Record& r : sorted) {
        // Name "Orders" with id 12 gives "Orders=12;" when plain and "Orders (12)=12;" otherwise.
        const std::string entry = plain_ ? FormatTextString("%s=%d;", r.name.c_str(), static_cast<int>(r.id))
                                         : FormatTextString("%s (%d)=%d;", r.name.c_str(), static_cast<int>(r.id),
                                                            static_cast<int>(r.id));
        if (AppendHandleBytes(entry.data(), output, static_cast<uint32_t>(entry.size())) != 0) break;
    }
}
