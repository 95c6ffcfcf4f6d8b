// CFormsField, the choice-only list of the program's form templates, named by their titles; the
// list is built on first use from the resource chain, narrowed to the files the types ask for.
#pragma once
#include <cstdint>

#include "fields/choice_field.h"

class CFormsField : public CEnum {
public:
    CFormsField();
    ~CFormsField() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    void GetValueProperty(int32_t* id, int32_t* type) override;
    MemHandle GetChoices() override;

    MemHandle BuiltList() const { return built_; }

    // Properties (the table addresses them).
    int32_t formTypes_ = 0;
    int16_t excludeId_ = 0;
    int16_t includeBlank_ = 1;

private:
    MemHandle built_ = 0;
};

void InstallFormsFieldFactory();
