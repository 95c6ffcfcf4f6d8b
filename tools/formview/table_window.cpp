// The viewer's table window.
#include "table_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "files/zwfile.h"
#include "windows/application.h"
#include "windows/command_handler.h"

namespace {

// The empty-text and trailing-character tests make the whole argument count as a number, so "12x"
// and "" both fail. Text too long for a long is clamped by strtol and then fails the range test;
// *out changes only on success.
bool Number(const char* text, long min, long max, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

}  // namespace

// The caller's loop index is shared: it is left alone when 0 is returned, so the caller can try
// its own options on the same argument. When a value is taken the index rests on that value, and
// the caller's own increment moves to the next option.
int ParseTableOption(int argc, char** argv, int* i, TableOptions* options) {
    const std::string a = argv[*i];
    const bool known = a == "--table" || a == "--sep" || a == "--sort" || a == "--group" || a == "--filter" ||
                       a == "--attrs";
    if (!known) return 0;
    if (*i + 1 >= argc) return -1;
    const std::string v = argv[++*i];
    if (a == "--table") {
        options->file = v;
    } else if (a == "--sep") {
        if (v == "tab") options->separator = '\t';
        else if (v == "comma") options->separator = ',';
        else return -1;
    } else if (a == "--sort") {
        std::string column = v;
        // "3:desc" splits into column "3" and a descending order; a colon followed by any other
        // word is refused.
        const size_t colon = v.find(':');
        if (colon != std::string::npos) {
            if (v.substr(colon + 1) != "desc") return -1;
            options->descending = true;
            column = v.substr(0, colon);
        }
        if (!Number(column.c_str(), 0, 255, &options->sortColumn)) return -1;
    } else if (a == "--group") {
        if (!Number(v.c_str(), 0, 255, &options->groupColumn)) return -1;
    } else if (a == "--filter") {
        // The filter is later handed over behind a single length byte, which holds at most 255.
        if (v.size() > 255) return -1;
        options->filterSet = true;
        options->filter = v;
    } else if (!Number(v.c_str(), 0, 0xFFFF, &options->attrs)) {
        return -1;
    }
    return 1;
}

// The window owns the data source. It is null if Open never ran, which delete accepts.
CTableViewWind::~CTableViewWind() {
    // The pane goes with the window's children; it never reads the source on its way out.
    delete source_;
}

int CTableViewWind::Open(const TableOptions& options, std::string* why) {
    // The source goes into the member before anything can fail, so the destructor frees it on
    // every early return below.
    source_ = new CMemDataSource();
    ZWFile* file = ZWFile::New();
    const bool read = file && file->SetPathC(options.file.c_str()) == 0 &&
                      source_->LoadFromFile(file, options.separator) == 0;
    // The file object is needed only while loading and is given back whether or not the load
    // worked.
    if (file) file->Dispose();
    if (!read) {
        *why = options.file + " cannot be read as a table";
        return 1;
    }
    const RECT frame{20, 20, 660, 500};
    int status = Create(377 | 0x20, &frame, gApplication, 0, 0, 0, -1, nullptr, 0, 0);
    if (status != 0) {
        *why = "the window could not be made";
        return status;
    }
    RECT content{};
    GetLocalClientRect(&content);
    pane_ = new CZwtPane();
    status = pane_->CreateWithDataSource(content, this, nullptr, source_, static_cast<int32_t>(options.attrs));
    if (status != 0) {
        *why = "the table pane could not be made";
        return status;
    }
    // The cap of 256 matches the option parser, which accepts column numbers 0 to 255.
    pane_->SetColumnCount(std::min<int32_t>(source_->GetColumnCount(), 256));
    pane_->SyncWithSource();
    const long columns = source_->GetColumnCount();
    if (options.sortColumn >= 0) {
        // Columns count from 0, so a table of four columns takes 0 to 3. Status 2 becomes the
        // viewer's exit code 2, as for a bad command line.
        if (options.sortColumn >= columns) {
            *why = "the sort column is not in the table";
            return 2;
        }
        pane_->SetSortColumn(static_cast<int32_t>(options.sortColumn), options.descending, 0);
        pane_->Resort();
    }
    if (options.groupColumn >= 0) {
        if (options.groupColumn >= columns) {
            *why = "the group column is not in the table";
            return 2;
        }
        pane_->SetGroupSortColumn(static_cast<int32_t>(options.groupColumn));
    }
    if (options.filterSet) {
        // A length-prefixed string: "abc" is stored as 3, 'a', 'b', 'c'. The 255-byte limit set
        // while parsing means length and text just fill the 256 bytes.
        unsigned char text[256] = {0};
        text[0] = static_cast<unsigned char>(options.filter.size());
        std::memcpy(text + 1, options.filter.data(), options.filter.size());
        // The command takes its text through this global. The old value is put back afterwards,
        // because the buffer is local and a pointer to it must not outlive this block.
        const intptr_t saved = gEventValue;
        gEventValue = reinterpret_cast<intptr_t>(text);
        pane_->DoCommand(620);
        gEventValue = saved;
    }
    if (!ActiveChild()) SetActiveChild(pane_);
    unsigned char title[256] = {0};
    // The title is the last part of the path: "data/list.csv" gives "list.csv". Without a slash,
    // npos + 1 wraps to 0 and the whole name is kept.
    const std::string name = options.file.substr(options.file.find_last_of('/') + 1).substr(0, 255);
    title[0] = static_cast<unsigned char>(name.size());
    std::memcpy(title + 1, name.data(), name.size());
    SetTitle(title);
    Show();
    pane_->Invalidate();
    return 0;
}
