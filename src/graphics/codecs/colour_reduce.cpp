// Octree colour reduction of 32-bit bitmaps to at most 256 palette colours, and colour counting.
#include <cstring>
#include <vector>

#include "graphics/dibitmap.h"

namespace {

// Builds a tree over the bits of red, green and blue, one level per bit, whose leaves hold colour
// sums and pixel counts. ReduceToPalette adds the opaque pixels, folding leaves together whenever
// there are too many, then numbers the leaves as palette entries and looks each pixel up again.
// CountColours adds pixels without folding, so its leaves are distinct colours. Numbering has to
// follow the last fold and precede the lookups, because it fills in the indices they return.
class Octree {
public:
    Octree() {
        nodes_.reserve(4096);
        root_ = NewNode(0);
    }
    int32_t leaves() const { return leafCount_; }
    bool ok() const { return root_ >= 0; }

    bool Add(uint8_t r, uint8_t g, uint8_t b) {
        int32_t node = root_;
        for (int32_t depth = 0; depth < 8; ++depth) {
            if (nodes_[static_cast<size_t>(node)].leaf) break;
            const int32_t child = ChildIndex(r, g, b, depth);
            int32_t next = nodes_[static_cast<size_t>(node)].children[child];
            if (next < 0) {
                next = NewNode(depth + 1);
                if (next < 0) return false;
                // Indexed afresh because NewNode can grow nodes_ and move its storage; a reference
                // taken before that call would dangle.
                nodes_[static_cast<size_t>(node)].children[child] = next;
            }
            node = next;
        }
        Node& n = nodes_[static_cast<size_t>(node)];
        ++n.count;
        n.red += r;
        n.green += g;
        n.blue += b;
        return true;
    }

    // Merges the children of the deepest reducible node into it.
    void ReduceOne() {
        // The lists deeper than the one chosen are empty, so this node's children are all leaves
        // and can be folded in without descending. Folding a single child leaves the leaf count
        // unchanged, which is why callers loop until the count is low enough.
        int32_t depth = 7;
        while (depth >= 0 && reducible_[depth] < 0) --depth;
        if (depth < 0) return;
        const int32_t index = reducible_[depth];
        Node& n = nodes_[static_cast<size_t>(index)];
        reducible_[depth] = n.nextReducible;
        int32_t children = 0;
        for (int32_t& c : n.children) {
            if (c < 0) continue;
            Node& child = nodes_[static_cast<size_t>(c)];
            n.count += child.count;
            n.red += child.red;
            n.green += child.green;
            n.blue += child.blue;
            // The freed child is a leaf and so on no reducible list; NewNode can reuse its slot
            // without unlinking it.
            free_.push_back(c);
            c = -1;
            ++children;
        }
        n.leaf = true;
        leafCount_ += 1 - children;
    }

    // Depth first, children 0 to 7: each leaf gets the next palette entry.
    void Number(int32_t node, CDIBitmap* bitmap, int32_t* next) {
        Node& n = nodes_[static_cast<size_t>(node)];
        if (n.leaf) {
            if (n.count == 0 || *next > 255) return;
            n.paletteIndex = static_cast<uint8_t>(*next);
            // The entry is the average of the merged pixels, rounded down: reds 10 and 13 give 23
            // / 2 = 11.
            bitmap->SetPaletteEntry(*next, static_cast<uint8_t>(n.red / n.count), static_cast<uint8_t>(n.green / n.count),
                                    static_cast<uint8_t>(n.blue / n.count));
            ++*next;
            return;
        }
        for (int32_t c : n.children)
            if (c >= 0) Number(c, bitmap, next);
    }
    void NumberLeaves(CDIBitmap* bitmap, int32_t first) {
        int32_t next = first;
        Number(root_, bitmap, &next);
    }

    uint8_t IndexOf(uint8_t r, uint8_t g, uint8_t b) const {
        int32_t node = root_;
        for (int32_t depth = 0; depth < 8; ++depth) {
            const Node& n = nodes_[static_cast<size_t>(node)];
            if (n.leaf) break;
            const int32_t next = n.children[ChildIndex(r, g, b, depth)];
            if (next < 0) break;
            node = next;
        }
        return nodes_[static_cast<size_t>(node)].paletteIndex;
    }

private:
    struct Node {
        int32_t children[8];
        bool leaf;
        uint32_t count;
        uint64_t red, green, blue;
        uint8_t paletteIndex;
        int32_t nextReducible;
    };

    // Takes one bit of each channel, highest first. For 200, 100, 50 the top bits are 1, 0, 0,
    // giving child 4 at depth 0; the next bits 1, 1, 0 give child 6 at depth 1.
    static int32_t ChildIndex(uint8_t r, uint8_t g, uint8_t b, int32_t depth) {
        const int32_t bit = 7 - depth;
        return (((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1);
    }

    int32_t NewNode(int32_t depth) {
        int32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (nodes_.size() >= 0x7FFFFFF) return -1;
            nodes_.emplace_back();
            index = static_cast<int32_t>(nodes_.size() - 1);
        }
        Node& n = nodes_[static_cast<size_t>(index)];
        for (int32_t& c : n.children) c = -1;
        // Depth 8 has used up all eight bits. Such nodes must be leaves, as reducible_ has lists
        // for depths 0 to 7 only.
        n.leaf = depth == 8;
        n.count = 0;
        n.red = n.green = n.blue = 0;
        n.paletteIndex = 0;
        n.nextReducible = -1;
        if (n.leaf) {
            ++leafCount_;
        } else {
            n.nextReducible = reducible_[depth];
            reducible_[depth] = index;
        }
        return index;
    }

    std::vector<Node> nodes_;
    std::vector<int32_t> free_;
    int32_t reducible_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t leafCount_ = 0;
    int32_t root_ = -1;
};

}  // namespace

int32_t CDIBitmap::ReduceToPalette() {
    if (kind != kDIBRGBA || !pixels) return 0;
    Octree tree;
    // Half of the alpha range: 8 alpha bits give 128, so alpha 127 becomes transparent and 128
    // stays opaque.
    const uint32_t threshold = alphaBits > 0 ? 1u << (alphaBits - 1) : 0;
    bool transparent = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (alphaBits != 0 && p[3] < threshold) {
                transparent = true;
                continue;
            }
            // Pixels are stored blue, green, red, alpha, hence the reversed indices.
            if (!tree.Add(p[2], p[1], p[0])) return 0;
            while (tree.leaves() > (transparent ? 255 : 256)) tree.ReduceOne();
        }
    }
    while (transparent && tree.leaves() > 255) tree.ReduceOne();
    // Made before the palette or transparent index changes, so each return of 0 leaves this bitmap
    // as it was.
    CDIBitmap built;
    if (!built.Create(width, height, kDIBIndexed)) return 0;
    paletteCount = 0;
    if (transparent) {
        SetPaletteEntry(0, 255, 255, 255);
        transparentIndex = 0;
    } else {
        transparentIndex = -1;
    }
    tree.NumberLeaves(this, transparent ? 1 : 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = GetRowAddress(y);
        uint8_t* dst = built.GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x, p += 4)
            dst[x] = transparent && p[3] < threshold ? 0 : tree.IndexOf(p[2], p[1], p[0]);
    }
    if (paletteCount == 0) SetPaletteEntry(0, 0, 0, 0);
    SwapInPixels(built);
    alphaBits = 0;
    return 1;
}

// Alpha is ignored, and counting stops at the limit: with a limit of 16, a bitmap of 5000 colours
// gives 16.
int32_t CDIBitmap::CountColours(int32_t limit) const {
    if (kind != kDIBRGBA || !pixels) return 1;
    Octree tree;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (!tree.Add(p[2], p[1], p[0])) return tree.leaves();
            if (tree.leaves() >= limit) return tree.leaves();
        }
    }
    return tree.leaves();
}
