// A small tokenizer for keyword files (white space, quoted tokens, '/' line comments, escaped line
// breaks) and the keyword parser that stores values into a record through a static table.
#pragma once
#include <cstdint>

struct KeywordEntry {
    char name[12];       // at most 11 characters, matched exactly; an empty name ends the table
    int16_t type;        // 0 16-bit number, 1 32-bit number, 2 length-prefixed string
    int16_t offset;      // where in the record the value goes
    int16_t size;        // maximum length of a string value
    int16_t callbackId;  // non-zero: the entry is reported to the callback
};

using KeywordCallback = void (*)(int16_t callbackId, uint16_t type, const unsigned char* value);

// The token is copied (at most max characters, out holds max + 1 bytes); empty when the text is used up.
const char* NextTextToken(const char* text, char* out, int max);
// A token; a token beginning with "=" is dropped and the next one read (the value of "key = value").
const char* NextValue(const char* text, char* out);
char* UnescapeText(char* out, const char* text, int size);
char* EscapeText(char* out, const char* text, int size);
int ParseKeywords(const char* text, const KeywordEntry* table, void* record, bool unescape, KeywordCallback callback);

// Reading whole files into blocks and handles: runtime/textops/whole_file.h.
