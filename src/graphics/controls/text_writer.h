// The text export writer: the sink panes write their contents into when a window is saved as
// text (bytes, line ends, tabs, page breaks), and its file form, which writes a UTF-8 byte-order
// mark first and replaces the target file only when the export is closed.
#pragma once
#include <cstdint>
#include <string>

#include "files/zwfile.h"
#include "platform/os/base_types.h"

class CTextWriter {
public:
    CTextWriter();
    virtual ~CTextWriter() = default;
    CTextWriter(const CTextWriter&) = delete;
    CTextWriter& operator=(const CTextWriter&) = delete;

    virtual StatusCode Write(const void* bytes, int32_t count) = 0;
    virtual StatusCode NewLine() { return Write("\r\n", 2); }
    virtual StatusCode Tab() { return Write("\t", 1); }
    virtual StatusCode PageBreak() { return Write("\f", 1); }

    // What the text is, for writers that need it (none of the operations here reads them).
    uint16_t codePage = 65001;
    int32_t word1 = 1;
    int16_t word2 = 0;
    int16_t textSize = 0;
    int32_t word3 = 0;
};

// Writes into a file. The bytes go to a temporary file beside the target; Close cuts it at the
// current position and renames it over the target, so a failed export leaves an existing file whole.
class CFileTextWriter : public CTextWriter {
public:
    // Takes the file object (or makes one and asks for the file with the save dialog, proposing
    // name). status: 0 when open for writing, 4109 when the user cancelled, else the failure.
    CFileTextWriter(ZWFile* file, const unsigned char* name, StatusCode* status);
    ~CFileTextWriter() override;

    // Any failed write gives 6001 and is remembered: Close then leaves the target alone.
    StatusCode Write(const void* bytes, int32_t count) override;
    // Cuts, closes and renames over the target; the close status.
    StatusCode Close();

private:
    ZWFile* file_ = nullptr;     // names the target; owned
    ZWFile* temp_ = nullptr;     // the file written; owned
    std::string targetPath_;
    std::string tempPath_;
    bool failed_ = false;
    bool closed_ = false;
};

// Makes SaveAsText of windows write through a CFileTextWriter; safe to call more than once.
void InstallTextWriterHooks();
