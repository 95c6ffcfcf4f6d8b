// The runtime reads string lists and data resources (catalogue texts, unit names, time-zone data,
// conversion tables) without depending on the file layer that owns the resource chain: the chain
// installs these hooks when it starts, and tests install their own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/base_types.h"

struct ResourceHooks {
    // Item `index` (from 1) of string list `listId` ('STR#'); false when the list or item is absent.
    bool (*getListString)(int16_t listId, int index, std::string* out) = nullptr;
    // The whole resource of the given type and id, searched along the chain; false when absent.
    bool (*getResource)(FourCC type, int16_t id, std::vector<uint8_t>* out) = nullptr;
};

// Installs the hooks (a default-constructed record removes them). Returns the previous hooks.
ResourceHooks SetResourceHooks(const ResourceHooks& hooks);
const ResourceHooks& GetResourceHooks();

// Convenience wrappers: false (and an empty result) when no hook is installed or the item is absent.
bool HookedListString(int16_t listId, int index, std::string* out);
bool HookedResource(FourCC type, int16_t id, std::vector<uint8_t>* out);
