// The resource hooks of the runtime: one process-wide record, filled by the resource chain.
#include "runtime/resource_hooks.h"

namespace {
ResourceHooks gHooks;
}

ResourceHooks SetResourceHooks(const ResourceHooks& hooks) {
    ResourceHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

const ResourceHooks& GetResourceHooks() { return gHooks; }

bool HookedListString(int16_t listId, int index, std::string* out) {
    out->clear();
    return gHooks.getListString && gHooks.getListString(listId, index, out);
}

bool HookedResource(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    out->clear();
    return gHooks.getResource && gHooks.getResource(type, id, out);
}
