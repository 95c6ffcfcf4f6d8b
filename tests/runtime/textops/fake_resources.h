// A fake resource chain for the text and date tests: string lists and data resources held in maps,
// installed as the runtime's resource hooks for the lifetime of the object.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/resource_hooks.h"

namespace qntest {

// Serves resources to the code under test from memory. The constructor publishes the object
// through a static pointer and installs two static functions as resource hooks; these reach the
// maps through that pointer, because a plain function pointer carries no object. Fill the maps
// before running code that looks them up. The destructor puts back the saved hooks and sets the
// pointer to null, so two objects must not overlap in time.
class FakeResources {
public:
    FakeResources() {
        Instance() = this;
        ResourceHooks hooks;
        hooks.getListString = &GetList;
        hooks.getResource = &GetRes;
        previous_ = SetResourceHooks(hooks);
    }
    ~FakeResources() {
        SetResourceHooks(previous_);
        Instance() = nullptr;
    }
    FakeResources(const FakeResources&) = delete;
    FakeResources& operator=(const FakeResources&) = delete;

    void SetList(int16_t list, const std::vector<std::string>& items) { lists_[list] = items; }
    void SetResource(FourCC type, int16_t id, const std::string& bytes) {
        resources_[{type, id}] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // The duration and unit texts of resources/strings/units.txt.
    void AddUnitTexts() {
        // Each unit takes three entries, long, short and one-letter, from weeks down to seconds.
        // The short hours text is therefore item 2 * 3 + 2 = 8, " %d hrs". Item 16 is the clock
        // form. List 147 repeats items 1 to 15 in the singular, so both lists must keep the same
        // order.
        SetList(143, {" %d weeks", " %d wks", " %dw", " %d days", " %d days", " %dd", " %d hours", " %d hrs", " %dh",
                      " %d minutes", " %d mins", " %dm", " %d seconds", " %d secs", " %ds", "%d:%02d:%02d"});
        SetList(147, {" %d week", " %d wk", " %dw", " %d day", " %d day", " %dd", " %d hour", " %d hr", " %dh",
                      " %d minute", " %d min", " %dm", " %d second", " %d sec", " %ds"});
        SetList(609, {"WEEKS", "DAYS", "HOURS", "MINUTES", "SECONDS"});
    }

private:
    static FakeResources*& Instance() {
        static FakeResources* instance = nullptr;
        return instance;
    }
    // Indexes start at 1: index 1 reads element 0, while 0 and size + 1 return false and leave out
    // untouched.
    static bool GetList(int16_t list, int index, std::string* out) {
        FakeResources* f = Instance();
        if (!f) return false;
        auto it = f->lists_.find(list);
        if (it == f->lists_.end() || index < 1 || index > static_cast<int>(it->second.size())) return false;
        *out = it->second[static_cast<size_t>(index - 1)];
        return true;
    }
    static bool GetRes(FourCC type, int16_t id, std::vector<uint8_t>* out) {
        FakeResources* f = Instance();
        if (!f) return false;
        auto it = f->resources_.find({type, id});
        if (it == f->resources_.end()) return false;
        *out = it->second;
        return true;
    }

    std::map<int16_t, std::vector<std::string>> lists_;
    std::map<std::pair<FourCC, int16_t>, std::vector<uint8_t>> resources_;
    ResourceHooks previous_;
};

}  // namespace qntest
