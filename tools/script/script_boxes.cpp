// What qn-script reads out of a form's boxes: texts, duplication list rows, held pictures.
#include "script_boxes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fields/blob_field.h"
#include "fields/button.h"
#include "fields/duplication_list.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

// The text of one box, as `text #ID` prints it.
std::string TextOf(CBox* box) {
    // a picture button: the picture it shows
    if (auto* button = dynamic_cast<CButton*>(box); button && button->DrawnPicture() != 0)
        return std::to_string(button->DrawnPicture());
    const int32_t length = box->GetDataLength();
    if (length > 0) {
        std::string text(static_cast<size_t>(length), '\0');
        const int32_t n = box->GetData(text.data(), length);
        text.resize(static_cast<size_t>(std::clamp<int32_t>(n, 0, length)));
        if (!text.empty()) return text;
    }
    char small[1024];
    const int32_t n = box->GetData(small, static_cast<int32_t>(sizeof small));
    if (n > 0) return std::string(small, static_cast<size_t>(n));
    int32_t value = 0;
    // GetValue answers non-zero when the box has a value.
    return box->GetValue(&value) ? std::to_string(value) : std::string();
}

// The boxes inside a group that are not groups themselves, at any depth.
void CollectLeaves(CGroup* group, std::vector<CBox*>* out) {
    for (int32_t i = 0; i < group->CountChildren(); ++i) {
        CBox* child = group->GetChild(i);
        if (!child) continue;
        if (auto* inner = dynamic_cast<CGroup*>(child); inner && inner->IsGroup())
            CollectLeaves(inner, out);
        else
            out->push_back(child);
    }
}

}  // namespace

bool BoxText(CForm* form, int id, std::string* out) {
    CBox* box = form ? form->FindBox(static_cast<int16_t>(id)) : nullptr;
    if (!box) return false;
    *out = TextOf(box);
    return true;
}

bool BoxRows(CForm* form, int id, std::string* out) {
    // A group asked for by id alone answers its first item: the list itself is found as a group.
    auto* list = dynamic_cast<CDuplicationList*>(form ? form->FindGroupByID(static_cast<int16_t>(id)) : nullptr);
    if (!list) return false;
    out->clear();
    for (int32_t i = 0; i < list->CountChildren(); ++i) {
        auto* item = dynamic_cast<CGroup*>(list->GetChild(i));
        if (!item) continue;
        std::vector<CBox*> boxes;
        CollectLeaves(item, &boxes);
        std::stable_sort(boxes.begin(), boxes.end(), [](CBox* a, CBox* b) { return a->ID() < b->ID(); });
        std::string line;
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (k) line += '\t';
            line += TextOf(boxes[k]);
        }
        *out += line;
        *out += '\n';
    }
    return true;
}

bool WriteBoxPicture(CForm* form, int id, const std::string& path, std::string* why) {
    CBox* box = form ? form->FindBox(static_cast<int16_t>(id)) : nullptr;
    if (!box) {
        *why = "no box #" + std::to_string(id);
        return false;
    }
    const int32_t length = box->GetPictureDataLength();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int32_t>(length, 0)));
    const int32_t n = length > 0 ? box->GetPictureData(bytes.data(), length) : 0;
    bytes.resize(static_cast<size_t>(std::clamp<int32_t>(n, 0, length)));
    // A stored blob may carry its header and a thumbnail: the picture is the part between.
    const BlobLayout layout = ReadBlobLayout(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const uint8_t* picture = bytes.data();
    size_t size = bytes.size();
    if (layout.valid && layout.hasHeader) {
        picture += layout.pictureOffset;
        size = layout.pictureSize;
    }
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof kPng || std::memcmp(picture, kPng, sizeof kPng) != 0) {
        *why = "box #" + std::to_string(id) + " holds no PNG picture";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *why = "cannot write " + path;
        return false;
    }
    const bool ok = std::fwrite(picture, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) {
        *why = "cannot write " + path;
        return false;
    }
    return true;
}
