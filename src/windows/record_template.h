// The older form-template format: big-endian typed records opened by an "SRS!" signature record.
// No template of the program uses it, but a template in this format still reads: its header and
// its fields become the same header and box tree that a property-list template gives.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/os/base_types.h"
#include "windows/form_template.h"

class CPaneBox;

// Reads the records of a record template one by one.
class CFormRecordReader {
public:
    CFormRecordReader() = default;
    CFormRecordReader(const CFormRecordReader&) = delete;
    CFormRecordReader& operator=(const CFormRecordReader&) = delete;

    // Seeks to 0 and reads the signature record; -1 unless it is of type 0. Turns padding on.
    StatusCode Open(CHandleStream* stream);
    // The body of the next record, valid until the next call; null when the stream ends early or
    // a read fails. Bodies after the signature are followed by a pad byte when odd in length.
    const uint8_t* ReadRecord(int16_t* type, uint16_t* length);

private:
    CHandleStream* stream_ = nullptr;
    int version_ = 0;
    std::vector<uint8_t> buffer_;
};

// Points to pixels at the screen's resolution (horizontal or vertical), rounded.
int RecordTemplatePixels(int points, bool vertical);

// 0 and the header, or -1 (a bad signature, a second record other than the header, a short
// record); the header is written only on success.
StatusCode ReadRecordTemplateHeader(const void* bytes, uint32_t length, FormTemplateHeader* header);
// Builds the fields of a record template into the root; -1 for a bad signature or a value
// record at the very end, else 0 (a short record ends the reading).
StatusCode BuildBoxTreeFromRecords(CPaneBox* root, const void* bytes, uint32_t length);
