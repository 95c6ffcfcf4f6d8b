// Resource name lists: CResNameList collects the resources of given types through the resource
// chain into a choice list text ("Name=Id;..."), and CResourceChoiceList names each resource by
// the form template it holds or by its resource name, one entry per type and id, sorted by name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"
#include "runtime/objectbase.h"
#include "runtime/pstring.h"

class CResNameList : public CObjectBase {
public:
    CResNameList() = default;
    ~CResNameList() override;

    // The enumeration's callback: the count grows when Accept and Add both agree.
    virtual void OnResource(FourCC type, int32_t id, ConstStringPtr name, uint16_t codePage);
    virtual bool Accept(FourCC, int32_t) { return true; }
    virtual bool Add(FourCC type, int32_t id, ConstStringPtr name, uint16_t codePage, MemHandle output) = 0;
    virtual void Finish(MemHandle, int32_t) {}

    // Collects every resource of the types, in their order, and writes the list: with addNone the
    // choice " - =0" and a zero byte follow, otherwise the final ";" is removed. With no names the
    // output stays empty. False when memory ran out.
    bool Build(const FourCC* types, int32_t typeCount, bool addNone);

    MemHandle Output() const { return output_; }
    // The output handle goes to the caller.
    MemHandle TakeOutput();
    int32_t Count() const { return count_; }

protected:
    int32_t count_ = 0;
    MemHandle output_ = 0;
};

class CResourceChoiceList : public CResNameList {
public:
    explicit CResourceChoiceList(bool plain) : plain_(plain) {}

    bool Accept(FourCC type, int32_t id) override;
    bool Add(FourCC type, int32_t id, ConstStringPtr name, uint16_t codePage, MemHandle output) override;
    void Finish(MemHandle output, int32_t count) override;

    // Longest name kept.
    static constexpr size_t kLongestName = 42;

private:
    struct Record {
        std::string name;
        int32_t id;
        FourCC type;
    };
    std::vector<Record> records_;
    bool plain_;
};
