// The factories of the 62 form-element classes. Classes not built yet are served by a box of the
// nearest class built so far (CBox, or CGroup for group kinds) that carries the class's id, name,
// class test and full property table, keeps its declared properties and writes them back.
#pragma once
#include <cstdint>

#include "runtime/objects/property_root.h"

// Installs the factories over the registry's stand-ins; safe to call more than once.
void InstallBoxClassFactories();
// The property table a catalogue class's objects carry (built at first use); null for other ids.
const PropertyTableEntry* CatalogueBoxTable(int32_t classId);
