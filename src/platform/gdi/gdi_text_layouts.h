// Shaped text kept for drawing and measuring again: a bounded store of Pango layouts keyed by the
// face that shapes them and the text, the least recently used one given to the next new text.
#pragma once
#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qn::gdi {

// What shaping a text gave: the layout to draw, its logical width in pixels and its baseline in
// Pango units.
struct ShapedText {
    PangoLayout* layout = nullptr;
    int width = 0;
    int baseline = 0;
};

// How a face shapes: its description (family, weight, slant, size) and its decorations. The key
// names all of these; two faces with the same key shape every text alike.
struct LayoutFace {
    std::string key;  // holds no NUL
    const PangoFontDescription* desc = nullptr;
    bool underline = false;
    bool strike = false;
};

struct TextLayoutFigures {
    size_t entries = 0;
    size_t capacity = 0;
    uint64_t hits = 0;
    uint64_t shaped = 0;
};

// Not locked: its owner calls it under the font lock, which also covers the layouts it hands out.
class TextLayoutCache {
public:
    // Texts longer than this many bytes are not kept among the entries: one slot holds the last of
    // them, so that measuring a long text and then drawing it shapes it once.
    static constexpr size_t kLongText = 4096;

    explicit TextLayoutCache(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}
    ~TextLayoutCache();
    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

    // The text shaped in the face; the layout stays the store's and is valid until the next call.
    const ShapedText& Shape(PangoContext* context, const LayoutFace& face, std::string_view utf8);

    TextLayoutFigures Figures() const;
    // A smaller capacity drops the oldest entries at once.
    void SetCapacity(size_t capacity);
    void Clear();

private:
    struct Entry {
        std::string key;   // face key, NUL, text
        size_t faceBytes = 0;  // length of the face key at the start of `key`
        ShapedText shaped;
    };
    using Order = std::list<Entry>;  // most recent first

    static void Reshape(Entry& e, PangoContext* context, const LayoutFace& face, std::string_view utf8, bool sameFace);
    void DropOldest();

    size_t capacity_;
    Order order_;
    std::unordered_map<std::string_view, Order::iterator> index_;  // views into the entries' keys
    Entry longText_{};
    uint64_t hits_ = 0, shaped_ = 0;
};

}  // namespace qn::gdi

// The shaped texts the drawing layer keeps: how many, the bound, the look-ups a kept one answered
// and the texts shaped anew.
struct GdiTextLayoutFigures {
    size_t entries;
    size_t capacity;
    uint64_t hits;
    uint64_t shaped;
};
GdiTextLayoutFigures GdiGetTextLayoutFigures();
// A new bound (at least 1); the oldest kept texts beyond it are dropped. The measured widths kept
// apart from the layouts are forgotten too, so that the next measuring shapes again.
void GdiSetTextLayoutCapacity(size_t capacity);
