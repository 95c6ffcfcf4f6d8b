// Paste Special for pictures: the "Image Paste Special" dialog that chooses the format (and JPEG
// quality) a clipboard picture is pasted as, the asking paste, and image addresses on the
// clipboard, downloaded only after the user agrees.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/memhandle.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/timer_task.h"

constexpr int32_t kImagePasteForm = 401;
constexpr int16_t kPasteFormatList = 1000, kPasteFormatName = 1005, kPasteQualityLabel = 3001,
                  kPasteQualityPopup = 1004;

// What the dialog starts from and what it chose.
struct ImagePasteSettings {
    int32_t initialType = 0;
    int32_t chosenType = 0;
    int32_t quality = 50;
};

// The five formats a picture can be pasted as, in the dialog's order.
constexpr int kPasteFormatCount = 5;
int32_t PasteFormatAt(int position);

class CImagePasteWindow;

class CImagePasteForm : public CForm {
public:
    explicit CImagePasteForm(CImagePasteWindow* window) : window_(window) {}
    ~CImagePasteForm() override = default;
    // A click on a row of the list chooses its format.
    void MouseDown(int x, int y) override;
    // Tab and the arrow keys keep the focus on the format list.
    CBox* FindNextFocusable(CBox* from, bool backwards, bool* wrapped, int keyCode) override;
    // Enter in the list is OK.
    int PostDefaultCommand() override;
    int Position() const { return position_; }
    // Shows the format at the position as chosen (selected row, name, the JPEG boxes).
    void ChoosePosition(int position);

private:
    CImagePasteWindow* window_;
    int position_ = 0;
};

class CImagePasteWindow : public CFormWind {
public:
    explicit CImagePasteWindow(ImagePasteSettings* settings) : settings_(settings) {}
    ~CImagePasteWindow() override;
    int DoCommand(int32_t command) override;
    // Leaving the dialog for another window cancels it (not while one of its popups is open).
    void Deactivate() override;
    int ExchangeFormData(int direction) override;
    CForm* NewForm() override;

    // Opens the window on form 401 (0, or the opening status).
    int OpenDialog();
    // Runs the dialog in the window system's modal loop: 1 for OK, 0 cancelled or not opened.
    int RunModal();
    ImagePasteSettings* Settings() const { return settings_; }

private:
    ImagePasteSettings* settings_;
    bool ended_ = false;
    bool accepted_ = false;
    bool cancelPending_ = false;
    bool* endedFlag_ = nullptr;
    int* resultOut_ = nullptr;
};

// Runs the dialog from the initial type: 1 with the chosen type and quality, 0 cancelled.
int ChooseImageFormat(int32_t* quality, int32_t* type, int32_t initialType);
// Tests and scripts act on the dialog once it is shown, before its loop runs.
void SetImagePasteOpenedHook(std::function<void(CImagePasteWindow*)> hook);

// The clipboard's picture, or an image address on it: 1 with the data type in *type, else 0.
int32_t FindClipboardPictureOrAddress(int32_t* type);
// A new item holding the picture in *resultType, or null (both types then 0, or after a
// cancelled dialog the type found). An image address is downloaded once the user agrees; with
// `ask` the user chooses the format first.
CHandleDataItem* GetClipboardPicture(int32_t* resultType, int32_t* sourceType, bool ask);

// An http:, https:, ftp: or gopher: address ending in an image extension (case ignored).
bool IsImageAddressText(const std::string& text);
bool IsImageAddressHandle(MemHandle handle);
// Downloads the address the handle holds after a Yes/No question naming its host: the bytes,
// or 0 (answered No, another scheme, or the download failed).
MemHandle DownloadImageAddress(MemHandle handle);
bool IsTextDataType(int32_t dataType);

// The picture fields' Paste and Paste Special go through these (start-up, after the clipboard
// picture hooks).
void InstallImagePasteHooks();
