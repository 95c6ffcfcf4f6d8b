// Fuzzes the property-list stream reader: form templates and localisation files bring these
// streams in from outside, so any bytes must be walked and built into objects safely.
#include <cstddef>
#include <cstdint>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/objects/property_root.h"

namespace {

int CountRecord(int32_t, const void*, int32_t, int32_t, void* userData) {
    ++*static_cast<int*>(userData);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        InitCodePageList();
        return true;
    }();
    (void)initialised;
    if (size > (1u << 20)) return 0;
    CPropListStream stream;
    if (stream.LoadFromBytes(data, static_cast<uint32_t>(size)) != 0) return 0;
    int records = 0;
    stream.ForEachRecord(&CountRecord, &records);
    stream.Reset();
    if (CPropertyRoot* root = CreateObjectById(1)) {
        stream.ReadObject(root);
        DisposeObject(root);
    }
    return 0;
}
