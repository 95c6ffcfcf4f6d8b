// The clipboard object: the data item the program offered last, put on the system clipboard by
// data type (four-character-code index) and read back by data type; the table that ties data
// types to clipboard targets ("UTF8_STRING", "image/png", private "Quillane Data Format:%d").
// (The embedded-mode flag is the windows layer's IsEmbeddedMode.)
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/clipboard.h"
#include "runtime/memhandle.h"
#include "windows/drag_item.h"
#include "windows/timer_task.h"

namespace qnxfer {

// The data types the clipboard knows by name.
constexpr int32_t kTypeFileDescription = 2, kTypeFileStream = 3, kTypeText8bit = 5, kTypeText = 6, kTypePICT = 7,
                  kTypeBMP = 10, kTypeRTF = 12, kTypeParcel = 13, kTypeURL = 15, kTypeLinkName = 19,
                  kTypeFileContents = 20, kTypeGIF = 23, kTypePNG = 24, kTypeHTML = 27, kTypeJPEG = 28,
                  kTypeText2 = 39, kTypeUnicodeText = 40, kTypeText3 = 41;

bool IsImageDataType(int32_t type);

}  // namespace qnxfer

// The target of a data type without a common name: "Quillane Data Format:%d".
std::string RegisterPrivateFormat(int32_t dataType);
// The data type a private target names, 0 for any other target (at most 99 characters read).
int32_t PrivateFormatDataType(const std::string& target);
// The target a data type travels as (its private target when it has no common one), and back
// (0 for a target that is no data type).
std::string DataTypeToClipboardTarget(int32_t dataType);
int32_t ClipboardTargetToDataType(const std::string& target);

// A text item for the clipboard: framework text (UTF-8) as data type 6 'txt '.
CDragItem* MakeClipboardTextItem(const std::string& utf8);
// An item holding one block of data of one data type.
CDragItem* MakeClipboardDataItem(int32_t dataType, const std::string& bytes);

class CTransferData {
public:
    CTransferData() = default;
    ~CTransferData() = default;
    // Ownership passes (the caller's pointer is cleared): 0, or -1 without an item or when the
    // display refused the clipboard.
    int PutOnClipboard(CDragItem*& item);
    // 0 when a clipboard manager took the data, else -1.
    int FlushClipboard();
    void Close();
    // 1 when the item this program offers (while it still owns the clipboard) holds the type
    // itself, in any of its items: no conversion counts.
    int HasDataType(int32_t dataType);
    // 1 when the clipboard can give the type (with conversion: any picture for a picture type).
    int HasClipboardData(int32_t dataType, bool allowConversion);
    // A new item holding the data as that type, or null.
    CHandleDataItem* GetClipboardData(int32_t dataType);
    // The data types on offer in probe order; *count in: room, out: entries written. 0, or -1
    // when the clipboard cannot be read.
    int GetClipboardTypes(int32_t* count, int32_t* types);
};

// The program's one clipboard object (made on first use).
CTransferData* GetTransferData();
// Field copies and the fields' Paste enabling go through the clipboard object (start-up).
void InstallTransferDataHooks();

// What a drag of the item offers other programs: the clipboard's targets of its data (any picture
// as PNG too), rendered when asked; the item stays the drag's.
std::shared_ptr<qnui::ClipboardOffer> MakeDragOffer(CDragItem* item);

// Framework text as other programs break lines (LF).
std::string TextForOtherPrograms(const std::string& frameworkText);
