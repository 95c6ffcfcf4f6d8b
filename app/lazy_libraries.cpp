// The binder of the program's entries into the libraries it loads on first use (the entries are
// written at build time by cmake/lazy_libraries.py): the first call of a function loads its library
// and finds the function, whose address then stands in the entry's slot for every later call.
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define QN_LAZY_HIDDEN __attribute__((visibility("hidden")))

extern "C" {
QN_LAZY_HIDDEN extern void* qn_lazy_slots[];
QN_LAZY_HIDDEN extern const uint32_t qn_lazy_count;
QN_LAZY_HIDDEN extern const uint32_t qn_lazy_library_count;
QN_LAZY_HIDDEN extern const uint8_t qn_lazy_entry_library[];
QN_LAZY_HIDDEN extern const uint32_t qn_lazy_name_offsets[];
QN_LAZY_HIDDEN extern const uint32_t qn_lazy_library_offsets[];
QN_LAZY_HIDDEN extern const char qn_lazy_names[];

// Called by the entries' common binder with every argument register kept aside; answers the
// function to go on to. Two threads that bind the same entry at once find the same address.
QN_LAZY_HIDDEN void* LazyLibraryBind(uint32_t index) {
    static void* handles[256];
    const char* name = index < qn_lazy_count ? qn_lazy_names + qn_lazy_name_offsets[index] : "?";
    const uint8_t library = index < qn_lazy_count ? qn_lazy_entry_library[index] : 0;
    void* handle = library < qn_lazy_library_count ? __atomic_load_n(&handles[library], __ATOMIC_ACQUIRE) : nullptr;
    if (!handle && library < qn_lazy_library_count) {
        // Loaded as the loader would have at start-up: its symbols in the global scope, its
        // functions bound when first called.
        handle = dlopen(qn_lazy_names + qn_lazy_library_offsets[library], RTLD_LAZY | RTLD_GLOBAL);
        if (handle) __atomic_store_n(&handles[library], handle, __ATOMIC_RELEASE);
    }
    void* function = handle ? dlsym(handle, name) : nullptr;
    if (!function) {
        // As a missing library at start-up would end the program, before anything of it ran.
        const char* why = dlerror();
        std::fprintf(stderr, "%s: %s cannot be loaded: %s\n", program_invocation_short_name, name,
                     why ? why : "not found");
        std::abort();
    }
    __atomic_store_n(&qn_lazy_slots[index], function, __ATOMIC_RELEASE);
    return function;
}
}
