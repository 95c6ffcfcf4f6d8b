// Small operations on UTF-16 text shared by the framework: the process-wide scratch buffer, UTF-8 to
// UTF-16 and back, case mapping, searching, word-break classes and the user's locale name.
#pragma once
#include <cstddef>
#include <cstdint>

// A growable block whose contents are not kept when it grows.
class CScratchBlock {
public:
    CScratchBlock(size_t initialSize, size_t slack);
    ~CScratchBlock();
    CScratchBlock(const CScratchBlock&) = delete;
    CScratchBlock& operator=(const CScratchBlock&) = delete;
    // The block when it holds at least `size` bytes, else a new block of size + slack (or null).
    uint8_t* Reserve(size_t size);
    void Free();
    uint8_t* Data() const { return data_; }
    size_t Capacity() const { return capacity_; }

private:
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
    size_t slack_;
};

// The shared UTF-16 scratch buffer, at least `size` bytes; size 0 frees it and returns null.
CScratchBlock* GetWideScratchBuffer(size_t size);

int64_t MeasureWideInCodePage(const uint16_t* units, int64_t count, uint16_t codePage);
void WideToUtf8(const uint16_t* text, char* destination, size_t size);
int64_t Utf8ToWideZ(const char* text, uint16_t* destination, size_t size);
uint16_t ToUpperWideChar(uint16_t unit, bool* changed = nullptr);
uint16_t ToLowerWideChar(uint16_t unit, bool* changed = nullptr);
int64_t ToUpperWide(uint16_t* units, int64_t count);
int64_t ToLowerWide(uint16_t* units, int64_t count);
int64_t ToUpperUtf8(const char* text, int64_t length, char* destination, int64_t size);
int64_t ToLowerUtf8(const char* text, int64_t length, char* destination, int64_t size);
int64_t FindWide(const uint16_t* needle, int64_t needleCount, const uint16_t* haystack, int64_t haystackCount);
int64_t FindWideNoCase(const uint16_t* needle, int64_t needleCount, const uint16_t* haystack, int64_t haystackCount);
uint16_t GetWideCharAtUtf8(const char* text, int64_t position, int64_t length, int* charLength = nullptr);
int GetWordBreakClass(uint16_t unit);
bool IsWordChar(uint16_t unit);
bool IsNumberPartChar(uint16_t unit);
void GetUserLocaleName(char* destination, size_t size);
