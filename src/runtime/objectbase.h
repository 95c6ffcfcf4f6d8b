// The root class of objects without properties (files, resource files, streams, data sources,
// menus): a virtual destructor, Dispose, and zero-filled allocation.
#pragma once
#include <cstddef>

class CObjectBase {
public:
    CObjectBase() = default;
    virtual ~CObjectBase() = default;
    CObjectBase(const CObjectBase&) = delete;
    CObjectBase& operator=(const CObjectBase&) = delete;

    // Deletes the object through its virtual destructor.
    virtual void Dispose();

    // Every object starts on zero-filled memory; null (and no constructor run) when out of memory.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
};

// Dispose that accepts null.
inline void DisposeObject(CObjectBase* object) {
    if (object) object->Dispose();
}
