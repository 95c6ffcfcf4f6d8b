// CFormWind, the window whose client area holds one form built from a 'QNft' template: the
// template gives the window's size, frame flags and title; commands 100, 101 and 278 and Escape.
#pragma once
#include <cstdint>

#include "windows/tbwind.h"

class CForm;

// A template rectangle centred in an area (each offset halved by an arithmetic shift).
RECT CentreRectInArea(const RECT& rect, const RECT& area);

class CFormWind : public CTBWind {
public:
    CFormWind() { closesOnEscape_ = true; }
    ~CFormWind() override = default;

    int DoCommand(int32_t command) override;
    void GetContextValues(int32_t* first, int32_t* second) override;
    // 1 puts the window's data into the form, 0 takes it back (0 keeps the window open).
    virtual int ExchangeFormData(int) { return 1; }
    // The form object the window builds; a subclass gives its own form class.
    virtual CForm* NewForm();

    // 0 or a status: -1 for a missing template (the window then exists, not shown), 6001 when no
    // form can be made.
    int OpenForm(int32_t templateId, int32_t flags, int32_t toolbarFormId, int32_t statusFormId, int menuMode,
                 int32_t context1, int32_t context2, CEmbeddingParent* embeddingParent);
    int Open(int32_t templateId, int32_t context1 = 0, int32_t context2 = 0) {
        return OpenForm(templateId, -1, 0, 0, -1, context1, context2, nullptr);
    }
    CForm* GetForm() const { return form_; }

protected:
    CForm* form_ = nullptr;
    int32_t context1_ = 0;
    int32_t context2_ = 0;
};
