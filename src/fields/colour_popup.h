// The colour choice popup: a form of colour swatches built from a template (153 unless the field
// names another) in a popup window, with the colour the user last mixed and a button that opens
// the colour dialog. It ends once: chosen (251) or cancelled (255) goes to the owner field's form.
#pragma once
#include <cstdint>

#include "fields/popup_holder.h"
#include "windows/form.h"

class CColourField;
class CColourPopupHolder;

// The colour template of the framework's resources.
constexpr int32_t kColourTemplateId = 153;
constexpr int16_t kCustomSwatchId = 1016;

class CColourPopupForm : public CForm {
public:
    ~CColourPopupForm() override;
    // The form goes first, then its holder and the popup window.
    void Dispose() override;

    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void FocusLost() override;
    void MouseDown(int x, int y) override;

    // The current colour (platform order): 4 bytes in and out; other lengths give 0.
    int32_t SetData(const void* bytes, int32_t length);
    int32_t GetData(void* buffer, int32_t length);
    COLORREF Colour() const { return colour_; }
    bool DialogRunning() const { return dialogRunning_; }
    void HidePopup();

    // Opens the popup at (x, y) of the window (screen coordinates through the window) on the
    // template, with the colour; 0 or the status of the failure (nothing stays open then).
    static StatusCode Open(int x, int y, COLORREF colour, int32_t templateId, CPane* window, CColourField* owner,
                           CColourPopupForm** opened);

    // The colour mixed last in the colour dialog (0xRRGGBB00), 0 for none; shared by all popups.
    static uint32_t CustomColour();
    static void SetCustomColour(uint32_t colour);

    // Queued ends reach the owner's form only while this popup lives.
    static constexpr int32_t kCmdEndRelay = 32252;
    static constexpr int32_t kCmdMixColour = 57;

    CColourPopupHolder* holder_ = nullptr;
    CColourField* owner_ = nullptr;

private:
    void PostEnd(int32_t command);
    void MixColour();
    CBox* SwatchAt(int x, int y);
    bool IsStandardColour(uint32_t colourWord);

    COLORREF colour_ = 0;
    bool dialogRunning_ = false;
    bool ended_ = false;
};

class CColourPopupHolder : public CPopupHolder {
public:
    ~CColourPopupHolder() override;
    // Gives the current colour to the owner field as its value; the owner's form is changed.
    void Commit();
    CColourPopupForm* form_ = nullptr;
};

// 0xRRGGBB00 and the platform's colour order are the byte-swapped forms of each other.
inline uint32_t SwapColourBytes(uint32_t c) {
    return (c >> 24) | ((c >> 8) & 0xFF00u) | ((c << 8) & 0xFF0000u) | (c << 24);
}
