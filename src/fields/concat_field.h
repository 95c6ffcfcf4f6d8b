// CConcatenation, the text field whose text is joined from the texts of other boxes of its form,
// and the look-up of a form's box by id through all groups that the compound fields share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fields/text_fields.h"

// The first `most` bytes of a handle's data, as text.
std::string HandleString(MemHandle h, size_t most);
// At most `most` bytes of the text, cut before a UTF-8 character that would not fit whole.
std::string CutUtf8(const char* text, size_t length, size_t most);

// The box of the form showing `self` whose ID is `id`, searched through all groups; null without
// a form and for ids outside 16 bits.
CBox* FindFormBoxDeep(const CBox* self, int64_t id);

// The ids of an id list: one at the start and one after each ";" but the last, read as C's
// decimal conversion would (an item without digits gives no id; values beyond 32 bits saturate).
std::vector<int64_t> ParseConcatenationIds(const char* text, size_t length);
// The separator as joined: a text starting with backslash and "n" is one CR; otherwise at most
// 100 bytes, cut before a partial UTF-8 character.
std::string ConcatenationSeparator(const char* text, size_t length);

class CConcatenation : public CStringField {
public:
    ~CConcatenation() override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void RebuildConcatenation() override { Rebuild(); }

    // The parsed ids, for the form's links.
    const std::vector<int64_t>& GetFieldIDs() const { return ids_; }
    void Rebuild();

    MemHandle hFieldIDs_ = 0;
    MemHandle hSeparator_ = 0;

private:
    std::vector<int64_t> ids_;
};

void InstallConcatenationFactory();
