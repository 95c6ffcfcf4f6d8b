// Fuzzes what the clipboard object reads from another program's offer: text in either encoding,
// addresses, and target names, each read through the same path a paste takes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/drag_drop.h"
#include "graphics/transfer_data.h"
#include "platform/ui/clipboard.h"

namespace {

class FuzzOffer : public qnui::ClipboardOffer {
public:
    FuzzOffer(std::string target, std::string bytes) : target_(std::move(target)), bytes_(std::move(bytes)) {}
    std::vector<std::string> Targets() override { return {target_}; }
    bool Render(const std::string& target, std::string* bytes) override {
        if (target != target_) return false;
        *bytes = bytes_;
        return true;
    }

private:
    std::string target_, bytes_;
};

const char* const kTargets[] = {"STRING", "UTF8_STRING", "text/plain;charset=utf-8", "text/uri-list",
                                "Quillane Data Format:12", "Quillane Data Format:19"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    const std::string target = kTargets[data[0] % 6];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    qnui::SetClipboardOffer(std::make_shared<FuzzOffer>(target, bytes));
    const int32_t type = ClipboardTargetToDataType(target);
    if (CHandleDataItem* item = GetTransferData()->GetClipboardData(type)) delete item;
    int32_t types[8];
    int32_t count = 8;
    GetTransferData()->GetClipboardTypes(&count, types);
    if (count < 0 || count > 8) __builtin_trap();
    // the same bytes as a target name and as text in both directions
    PrivateFormatDataType(bytes);
    qnui::Utf8ToLatin1(qnui::Latin1ToUtf8(bytes));
    TextForOtherPrograms(bytes);
    LinkNameFromURL(bytes);
    qnui::ExternalDrop drop;
    drop.type = target == "text/uri-list" ? target : "UTF8_STRING";
    drop.bytes = bytes;
    CDropData incoming(drop);
    incoming.GetItemCount();
    qnui::SetClipboardOffer(nullptr);
    return 0;
}
