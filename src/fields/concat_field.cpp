// The concatenation field.
#include "fields/concat_field.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "windows/form.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The row with id 104 only fills hFieldIDs_; the ids that Rebuild walks are parsed from it in
// AttachToOwner. The separator of row 105 has no parsed copy and is read from its handle at each
// Rebuild.
const PropertyTableEntry kConcatTable[] = {
    {"CConcatenation", propCString, 0, 0, 99},
    QN_BOX_PROPERTY_ROWS(CConcatenation),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CConcatenation, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CConcatenation, maxChars_), 0, 26},
    {"hFieldIDs", propTextHandle, QN_PROPERTY_OFFSET(CConcatenation, hFieldIDs_), 0, 104},
    {"hSeparator", propTextHandle, QN_PROPERTY_OFFSET(CConcatenation, hSeparator_), 0, 105},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr size_t kMostSeparator = 100;
constexpr int32_t kMostPart = 1024;
// Bounds on what is read of the two texts: far beyond any real list, short of any harm.
constexpr size_t kMostIdText = 64 * 1024;
constexpr size_t kMostSeparatorText = 4096;

CPropertyRoot* MakeConcatenation() { return new CConcatenation(); }

// Depth first, with a box tested before its children: a group carrying the id wins over a box
// inside it, and the first match wins among duplicates. The depth limit ends the recursion 64
// levels below the starting box.
CBox* FindIn(CBox* box, int16_t id, int depth) {
    if (!box || depth > 64) return nullptr;
    if (box->ID() == id) return box;
    if (!box->IsGroup()) return nullptr;
    auto* group = static_cast<CGroup*>(box);
    const int32_t n = group->CountChildren();
    for (int32_t i = 0; i < n; ++i)
        if (CBox* found = FindIn(group->GetChild(i), id, depth + 1)) return found;
    return nullptr;
}

}  // namespace

// The bytes are copied so that the handle is locked only for the length of the copy. A null
// handle, an empty one and a failed lock all give an empty text.
std::string HandleString(MemHandle h, size_t most) {
    if (!h) return {};
    const size_t size = std::min<size_t>(GetHandleLength(h), most);
    if (size == 0) return {};
    const char* p = static_cast<const char*>(LockHandle(h));
    if (!p) return {};
    std::string text(p, size);
    UnlockHandle(h);
    return text;
}

CBox* FindFormBoxDeep(const CBox* self, int64_t id) {
    // Tested before the cast to 16 bits: an id of 65537 would otherwise shrink to 1 and find the
    // wrong box.
    if (id < std::numeric_limits<int16_t>::min() || id > std::numeric_limits<int16_t>::max()) return nullptr;
    CPaneBox* root = self ? self->GetFormRoot() : nullptr;
    if (!root) return nullptr;
    // The root itself is the form, not one of its boxes.
    const int32_t n = root->CountChildren();
    for (int32_t i = 0; i < n; ++i)
        if (CBox* found = FindIn(root->GetChild(i), static_cast<int16_t>(id), 0)) return found;
    return nullptr;
}

std::vector<int64_t> ParseConcatenationIds(const char* text, size_t length) {
    std::vector<int64_t> ids;
    if (!text) return ids;
    // A copy with an end, for the C conversion.
    std::string copy(text, length);
    // Counting the semicolons fixes the number of items, so every search for the next one below
    // succeeds. "12;7;" gives 12 and 7, while "12;7" gives only 12.
    const size_t count = static_cast<size_t>(std::count(copy.begin(), copy.end(), ';'));
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const char* start = copy.c_str() + at;
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(start, &end, 10);
        // No digits read: no id (the conversion's 0 would name every unnumbered box).
        if (end != start && *start != ';') ids.push_back(value);
        const size_t next = copy.find(';', at);
        at = next + 1;
    }
    return ids;
}

std::string CutUtf8(const char* text, size_t length, size_t most) {
    if (!text) return {};
    size_t n = std::min(length, most);
    // text[n] is the first byte left out. Cutting "aé" (61 C3 A9) to 2 bytes finds the
    // continuation byte A9 there, steps back to the lead C3 and returns "a".
    if (n < length) {
        // Do not end inside a UTF-8 character: step back over continuation bytes to its lead.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    return std::string(text, n);
}

std::string ConcatenationSeparator(const char* text, size_t length) {
    if (!text || length == 0) return {};
    // Only the first two characters count: whatever follows the backslash and "n" is dropped.
    if (length >= 2 && text[0] == '\\' && text[1] == 'n') return std::string(1, '\r');
    return CutUtf8(text, length, kMostSeparator);
}

CConcatenation::~CConcatenation() {
    if (hFieldIDs_) FreeHandle(&hFieldIDs_);
    if (hSeparator_) FreeHandle(&hSeparator_);
}

const PropertyTableEntry* CConcatenation::GetPropertyTable() const { return kConcatTable; }
bool CConcatenation::IsClass(int32_t classId) const { return classId == 99 || CStringField::IsClass(classId); }

StatusCode CConcatenation::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    if (moreFollows == 0) {
        // Parsed before the base class attaches, and only when no more follows. An empty text
        // leaves ids_ as it was.
        const std::string text = HandleString(hFieldIDs_, kMostIdText);
        if (!text.empty()) ids_ = ParseConcatenationIds(text.data(), text.size());
    }
    return CStringField::AttachToOwner(owner, moreFollows);
}

void CConcatenation::Rebuild() {
    CBoxFormLink* form = GetForm();
    if (!form) return;
    // Without ids the field keeps its present text and is only redrawn.
    if (ids_.empty()) {
        Invalidate(7);
        return;
    }
    const std::string raw = HandleString(hSeparator_, kMostSeparatorText);
    const std::string separator = ConcatenationSeparator(raw.data(), raw.size());
    std::string result;
    char part[kMostPart];
    for (const int64_t id : ids_) {
        CBox* box = FindFormBoxDeep(this, id);
        // An id that finds no box is passed over. The field's own id is too, or its old text would
        // be joined into the new one at every rebuild.
        if (!box || box == this) continue;
        // Boxes of classes 27 and 67 add their text only while their value is not 0.
        if (box->IsClass(27) || box->IsClass(67)) {
            int32_t value = 0;
            box->GetValue(&value);
            if (value == 0) continue;
        }
        const int32_t n = box->GetData(part, kMostPart);
        if (n <= 0) continue;
        // The length is capped at the buffer's size, so a larger count from GetData cannot make
        // the copy read past part.
        result.append(part, static_cast<size_t>(std::min(n, kMostPart)));
        result += separator;
    }
    // Each part was followed by a separator, so one is left over at the end: "A, B, " becomes "A,
    // B". Boxes without text added neither.
    if (!result.empty()) result.resize(result.size() - separator.size());
    SetData(result.data(), static_cast<int32_t>(result.size()));
    if (form->FormState() == 0)
        if (auto* realForm = dynamic_cast<CForm*>(form)) realForm->SetFocusBox(this, 0);
    Invalidate(7);
}

void InstallConcatenationFactory() { InstallFrameworkClassFactory(99, "CConcatenation", &MakeConcatenation); }
