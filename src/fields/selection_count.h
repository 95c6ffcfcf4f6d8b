// The selection count a list shows in its window's status line, from string list 608.
#pragma once
#include <cstdint>
#include <string>

constexpr int16_t kSelectionCountList = 608;

// n selected of m rows: "1 Item selected.", "^0 Items selected." (n), or with nothing selected
// empty (no rows), "1 Item." or "^0 Items." (m).
std::string SelectionCountText(int32_t selected, int32_t rows);
