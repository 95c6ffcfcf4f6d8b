// The walks over a form's box tree that the form's files share: every box of a group in tree
// order, whether a box sits inside a group; the id of the time zone box the date fields follow.
#pragma once
#include <cstdint>
#include <vector>

class CBox;
class CGroup;

namespace formboxes {

constexpr int16_t kTimeZoneBox = 8030;

std::vector<CBox*> AllBoxes(CGroup* group);
bool Within(const CBox* box, const CGroup* group);

}  // namespace formboxes
