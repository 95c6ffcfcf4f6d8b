// The viewer's table window: a framed window whose one table pane shows a tab- or comma-separated
// file, sorted, grouped and filtered as a user would.
#pragma once
#include <string>

#include "fields/mem_data_source.h"
#include "fields/zwt_pane.h"
#include "windows/tbwind.h"

struct TableOptions {
    std::string file;
    uint8_t separator = 0;  // 0: chosen from the text
    long sortColumn = -1;
    bool descending = false;
    long groupColumn = -1;
    bool filterSet = false;
    std::string filter;
    long attrs = 11;
};

// Reads one of --table, --sep, --sort, --group, --filter and --attrs at argv[*i] (moving *i past
// its value): 1 taken, 0 not a table option, -1 a bad value.
int ParseTableOption(int argc, char** argv, int* i, TableOptions* options);

class CTableViewWind : public CTBWind {
public:
    ~CTableViewWind() override;
    // Opens the window with the file's table; 0, or a status with a one-line reason in *why.
    int Open(const TableOptions& options, std::string* why);
    CZwtPane* Pane() const { return pane_; }

private:
    CMemDataSource* source_ = nullptr;
    CZwtPane* pane_ = nullptr;
};
