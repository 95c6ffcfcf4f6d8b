// The ring of recent debug lines (250 lines of at most 250 characters) that a host can show.
// Recording is off unless switched on.
#pragma once
#include <cstdint>

// Splits the text at line feeds and keeps each finished line; the unfinished rest waits.
void RecordRecentMessage(const char* text);
// The kept line with that absolute number (from 0), or null.
const char* GetRecentLine(uint32_t number);
// Copies the kept line (at most size characters and a terminator); 1, or 0 when not kept.
int GetRecentLineText(uint32_t number, char* destination, int size);
uint32_t GetFirstKeptLineNumber();
uint32_t GetKeptLineCount();
void SetRecentMessageRecording(bool on);
// For tests: empties the ring and the unfinished line.
void ClearRecentMessages();
