// The two-sided name and count tables of a period comparison: collectors that gather one side's
// names or counts from the tables loaded for it, and builders that merge the two sides into a text
// table ("\t" between columns, "\r" after each row) sorted byte-wise by name.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/data_set.h"

using NameList = std::vector<std::string>;
using CountMap = std::map<int32_t, int32_t>;

// Collectors (file -1: all files). Each empties its output first; false when the side has no
// per-file activity (the output then stays empty).
bool CollectUserNames(const AnalysisDataSet& side, NameList* out, int32_t flags, int32_t file);
bool CollectAddresses(const AnalysisDataSet& side, NameList* out, int32_t file);
bool CollectOrgUnitNames(const AnalysisDataSet& side, NameList* out, int32_t file);
// Counts per action index ('Actc'); one file's map is copied, all files' maps are added up.
bool SumActionCounts(const AnalysisDataSet& side, CountMap* out, int32_t file);
// Counts per container name index of one kind (0 conferences, 1 folders, 2 documents).
bool SumContainerCounts(const AnalysisDataSet& side, CountMap* out, int32_t file, int kind);

// Rows "left\tright\r" for every name of either list: a column is empty where its side lacks the
// name.
std::string BuildNamePresenceTable(const NameList& left, const NameList& right);
// The same with the country of the first column's address once the country data has loaded
// ("left\tright\tcountry\t\r"), else an empty third column ("left\tright\t\r"). A right-only
// address takes its country from the right column, never from the empty left one.
std::string BuildAddressPresenceTable(const NameList& left, const NameList& right);
// Rows "left\tleftCount\tright\trightCount\r": a side without the name gives an empty text and 0.
std::string BuildCountComparisonTable(const CountMap& left, const CountMap& right, const CKeyedTable& leftNames,
                                      const CKeyedTable& rightNames);

// The table of a navigation item's report code (13500 users, 14213 units, 14212 addresses, 14209
// actions, 13501 conferences, 24051 folders, 23024 documents) for the two sides; empty for
// another code.
std::string BuildComparisonListTable(int32_t reportCode, const AnalysisDataSet& left, const AnalysisDataSet& right);
