// The store of shaped text: look-up by face and text, the least recently used entry's layout
// given the next new text (making a layout and its attributes anew costs more than new text).
#include "platform/gdi/gdi_text_layouts.h"

#include <utility>

namespace qn::gdi {

namespace {

// Keeps shaped Pango layouts so that measuring and then drawing the same text shapes it once.
// Shape looks the face and text up by one joined key; on a miss it takes a new entry, or the
// oldest one when full, and Reshape fills it. The list holds the entries in order of use, and the
// index finds them through views into their own key strings, so an entry must leave the index
// before its key changes.
std::string MakeKey(const LayoutFace& face, std::string_view utf8) {
    std::string key;
    key.reserve(face.key.size() + 1 + utf8.size());
    key.append(face.key);
    // The face key holds no NUL, so the first one marks where the text begins, and "ab" with "c"
    // cannot be taken for "a" with "bc".
    key.push_back('\0');
    key.append(utf8);
    return key;
}

}  // namespace

TextLayoutCache::~TextLayoutCache() {
    Clear();
}

void TextLayoutCache::Reshape(Entry& e, PangoContext* context, const LayoutFace& face, std::string_view utf8,
                              bool sameFace) {
    if (!e.shaped.layout) {
        e.shaped.layout = pango_layout_new(context);
        pango_layout_set_single_paragraph_mode(e.shaped.layout, TRUE);
        sameFace = false;
    }
    PangoLayout* layout = e.shaped.layout;
    // A layout last used for the same face keeps its description and attributes; only the text is
    // new.
    if (!sameFace) {
        pango_layout_set_font_description(layout, face.desc);
        PangoAttrList* attrs = nullptr;
        if (face.underline || face.strike) {
            attrs = pango_attr_list_new();
            if (face.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (face.strike) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        }
        // Set even when null, which clears an underline left by the layout's former face. The
        // layout holds its own reference, so ours is released.
        pango_layout_set_attributes(layout, attrs);
        if (attrs) pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Rounds to the nearest pixel: at 1024 units a pixel, 7680 units (7.5 pixels) give 8.
    e.shaped.width = (logical.width + PANGO_SCALE / 2) / PANGO_SCALE;
    e.shaped.baseline = pango_layout_get_baseline(layout);
    e.key = MakeKey(face, utf8);
    e.faceBytes = face.key.size();
}

const ShapedText& TextLayoutCache::Shape(PangoContext* context, const LayoutFace& face, std::string_view utf8) {
    if (utf8.size() > kLongText) {
        const bool sameFace = longText_.shaped.layout && longText_.faceBytes == face.key.size() &&
                              std::string_view(longText_.key).substr(0, longText_.faceBytes) == face.key;
        // The extra 1 steps over the NUL between face key and text.
        if (sameFace && std::string_view(longText_.key).substr(longText_.faceBytes + 1) == utf8) {
            ++hits_;
            return longText_.shaped;
        }
        ++shaped_;
        Reshape(longText_, context, face, utf8, sameFace);
        return longText_.shaped;
    }
    const std::string key = MakeKey(face, utf8);
    if (auto it = index_.find(key); it != index_.end()) {
        ++hits_;
        // Splicing moves the entry to the front without copying it, so the iterator in the index
        // stays good.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->shaped;
    }
    ++shaped_;
    bool sameFace = false;
    if (order_.size() >= capacity_) {
        // The oldest entry's layout takes the new text.
        index_.erase(std::string_view(order_.back().key));
        order_.splice(order_.begin(), order_, std::prev(order_.end()));
        const Entry& reused = order_.front();
        sameFace = reused.faceBytes == face.key.size() && std::string_view(reused.key).substr(0, reused.faceBytes) == face.key;
    } else {
        order_.emplace_front();
    }
    Entry& e = order_.front();
    Reshape(e, context, face, utf8, sameFace);
    // Only now does the entry hold its new key. List entries stay where they are, so the view
    // lasts until the key is rewritten.
    index_.emplace(std::string_view(e.key), order_.begin());
    return e.shaped;
}

TextLayoutFigures TextLayoutCache::Figures() const {
    TextLayoutFigures f;
    f.entries = order_.size();
    f.capacity = capacity_;
    f.hits = hits_;
    f.shaped = shaped_;
    return f;
}

void TextLayoutCache::DropOldest() {
    Entry& e = order_.back();
    index_.erase(std::string_view(e.key));
    if (e.shaped.layout) g_object_unref(e.shaped.layout);
    order_.pop_back();
}

void TextLayoutCache::SetCapacity(size_t capacity) {
    // Shape reuses the last entry when full, so there must be room for at least one.
    capacity_ = capacity < 1 ? 1 : capacity;
    while (order_.size() > capacity_) DropOldest();
}

void TextLayoutCache::Clear() {
    while (!order_.empty()) DropOldest();
    if (longText_.shaped.layout) g_object_unref(longText_.shaped.layout);
    // Forgets the released layout, so that a second Clear, as from the destructor, does not
    // release it again.
    longText_ = Entry{};
}

}  // namespace qn::gdi
