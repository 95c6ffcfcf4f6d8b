// One report file written in pieces: the bytes go to a temporary file beside the file's path and
// the file is renamed into place only when whole, so a reader never sees half a report. The HTML
// pages (through WriteDatedReportFile or piece by piece while a large page grows) and the text
// reports write through it.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class FileReplacement;

class CReportFile {
public:
    CReportFile();
    // A file never committed is removed: the old report stays.
    ~CReportFile();
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;
    // The open file passes on (a file this one held is dropped first); the other is left closed.
    CReportFile(CReportFile&& other) noexcept;
    CReportFile& operator=(CReportFile&& other) noexcept;

    // Creates the temporary file beside `path` (dropping a file left open); false with the error
    // text when it cannot be made.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const;
    // Appends bytes; after a failed write the file only waits to be dropped.
    void Write(std::string_view bytes);
    // Closes and renames into place; false with the error text when a write, the close or the
    // rename failed (the temporary file is then removed).
    bool Commit(std::string* error);
    // Removes the temporary file of an open file.
    void Drop();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<FileReplacement> replacement_;
    int errno_ = 0;
    // A name that is there but is not a regular file (a folder in the way): the report goes on and
    // the file's failure is told at its commit, as a failed write's is.
    bool refused_ = false;
};

// Opens `fileName` (such as "index.html" or "Images/x.png") in this run's report folder, resolved
// as WriteDatedReportFile does; an empty name only makes the folder and opens nothing. 1 when
// done, 0 with `error` set; `folder` gets the folder used.
int OpenDatedReportFile(const std::string& fileName, CReportFile* file, std::string* folder, std::string* error);

// As WriteDatedReportFile for a file that is the same at every run (a report's own pictures and
// style sheet): a regular file of that name (not a link) already holding exactly these bytes is
// left as it is, which spares the folder a replacement.
int WriteDatedReportFileUnlessSame(const std::string& fileName, std::string_view bytes, std::string* error);
