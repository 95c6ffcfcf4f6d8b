// The root class of objects without properties: zero-filled allocation and Dispose.
#include "runtime/objectbase.h"

#include <cstdlib>

void CObjectBase::Dispose() { delete this; }

void* CObjectBase::operator new(std::size_t size) noexcept {
    // Objects rely on starting from zero bytes: members a constructor leaves alone read as 0.
    return std::calloc(1, size ? size : 1);
}

void CObjectBase::operator delete(void* p) noexcept { std::free(p); }
