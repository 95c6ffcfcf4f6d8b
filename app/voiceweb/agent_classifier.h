// Classification of the run's user agents into browsers (with their operating system), PDA
// browsers, robots and unknown agents, by the first row of each table whose key the agent holds.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/web_reader.h"

// Classifies the agent at an index of the agent pool: flags, item and OS as the agent tables
// define them. An index outside the pool classifies as an empty text. Returns 0.
int ClassifyUserAgent(int32_t agentIndex, int32_t* flags, int32_t* item, int32_t* os);
// Classifies every agent of the run and stores {index, flags, item, OS} as its record.
void ClassifyUserAgents();
// The classification of one (lower-cased) text; `ownIndex` is the item of an unknown agent.
void ClassifyAgentText(std::string_view text, int32_t ownIndex, int32_t* flags, int32_t* item, int32_t* os);

// The agent record the agent builders fetched last ({-1, 0, -1, -1} at start).
WebAgentRecord& WebCurrentAgentClass();
// A visit record the address details use as scratch (indexes -1 at start).
WebVisit& WebScratchVisit();
