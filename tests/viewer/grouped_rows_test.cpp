// Rows gathered by a cell before a grouped pane loads them: the gathered text for each kind of
// table, and a pane grouped over the gathered text showing exactly what it shows over the table
// as the builders write it, finding its groups as runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/mem_data_source.h"
#include "fields/table_row_map.h"
#include "fields/zwt_pane.h"
#include "graphics/controls/text_writer.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "runtime/memhandle.h"
#include "viewer/protocol_panes.h"
#include "windows/view.h"
#include "fields/field_fixtures.h"
#include "support/string_writer.h"

namespace {

// The handle's bytes ("<none>" for no handle), the handle freed.
std::string Gathered(const std::string& table, int32_t column) {
    MemHandle h = protocolpanes::GroupedRowsHandle(table, column);
    if (!h) return "<none>";
    std::string out;
    {
        HandleLock lock(h);
        out.assign(lock.as<char>(), GetHandleLength(h));
    }
    FreeHandle(&h);
    return out;
}

TEST(GroupedRows, GathersEachValuesRowsInFirstSeenOrderOrLeavesTheTableAlone) {
    struct Case {
        const char* what;
        std::string table;
        int32_t column;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"files in user order", "b\tu1\t1\ra\tu2\t2\rb\tu3\t1\rc\tu4\t3\ra\tu5\t1\r", 0,
         "b\tu1\t1\rb\tu3\t1\ra\tu2\t2\ra\tu5\t1\rc\tu4\t3\r"},
        {"a later column", "x\t1\ry\t2\rz\t1\r", 1, "x\t1\rz\t1\ry\t2\r"},
        {"the last cell of its row", "u1\tb\ru2\ta\ru3\tb\r", 1, "u1\tb\ru3\tb\ru2\ta\r"},
        {"empty cells are a value", "\tu1\rf\tu2\r\tu3\r", 0, "\tu1\r\tu3\rf\tu2\r"},
        {"bytes decide, not case", "A\t1\ra\t2\rA\t3\r", 0, "A\t1\rA\t3\ra\t2\r"},
        {"already in runs", "a\t1\ra\t2\rb\t3\r", 0, "<none>"},
        {"one row", "a\t1\r", 0, "<none>"},
        {"empty", "", 0, "<none>"},
        {"a header row", "$h\t1\ra\t2\r$h\t3\r", 0, "<none>"},
        {"quotes", "a\t\"1\"\rb\t2\ra\t3\r", 0, "<none>"},
        {"line feeds", "a\t1\r\nb\t2\r\na\t3\r\n", 0, "<none>"},
        {"an unended last row", "a\t1\rb\t2\ra\t3", 0, "<none>"},
        {"a row without the cell", "a\t1\rb\rc\t1\r", 1, "<none>"},
        {"no such column", "a\t1\rb\t2\ra\t3\r", -1, "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Gathered(c.table, c.column), c.expected) << c.what;
}

using qntest::StringWriter;

class GroupedRowsPane : public fieldtest::DefaultsDrawingTest {
protected:
    void SetUp() override {
        DefaultsDrawingTest::SetUp();
        const RECT frame{0, 0, 600, 500};
        ASSERT_EQ(parent_.Create(&frame, 1, 0, nullptr, nullptr, false), 0);
    }
    // A pane of `columns` columns grouped by column 0 over the table: loaded as it is, or through
    // the gathering load. Answers the export (as Save as text writes it).
    std::string Show(CZwtPane* pane, CMemDataSource* source, const std::string& table, int32_t columns, bool gather) {
        EXPECT_EQ(pane->CreateWithDataSource(RECT{0, 0, 400, 300}, &parent_, nullptr, source, 11), 0);
        pane->SetColumnCount(columns);
        pane->SetGroupSortColumn(0);
        if (gather) {
            EXPECT_EQ(protocolpanes::LoadTable(source, table, 0), 0);
        } else {
            MemHandle h = 0;
            EXPECT_EQ(HandleFromBytes(table.data(), &h, static_cast<uint32_t>(table.size())), 0);
            EXPECT_EQ(source->LoadText(&h, 9), 0);
            if (h) FreeHandle(&h);
        }
        pane->SyncWithSource();
        StringWriter writer;
        EXPECT_EQ(pane->ExportText(&writer), 0);
        return writer.text;
    }
    static bool InRuns(CZwtPane* pane) {
        auto* rows = dynamic_cast<CTableRowMap*>(pane->RowIndex());
        return rows && rows->LastGroupingInRuns();
    }
    CWin parent_;
};

TEST_F(GroupedRowsPane, ShowsTheSameGroupsInTheSameOrderAndFindsThemAsRuns) {
    // Users in key order, each in a few of seven files; names of one case, and of two ("File2.log"
    // and "file2.log" are groups of their own either way, whether or not the pane's comparison
    // calls them equal).
    std::string mixed;
    uint32_t seed = 12345;
    for (int user = 0; user < 1500; ++user) {
        seed = seed * 1103515245u + 12345u;
        for (int k = 0; k < 1 + static_cast<int>(seed >> 30); ++k) {
            const int file = static_cast<int>((seed >> (8 + 3 * k)) % 7);
            mixed += (file == 6 ? std::string("File2.log") : "file" + std::to_string(file) + ".log") + "\tuser" +
                     std::to_string(user) + "\t" + std::to_string(1100 + 100 * (k % 2)) + "\r";
        }
    }
    std::string oneCase = mixed;
    for (size_t at = oneCase.find("File2"); at != std::string::npos; at = oneCase.find("File2", at)) oneCase[at] = 'G';
    struct Case {
        const char* what;
        std::string table;
        bool runsChecked;
    };
    for (const Case& c : {Case{"one case", oneCase, true}, Case{"two cases", mixed, false},
                          Case{"empty file cells", "\tu1\t1\rf\tu2\t2\r\tu3\t1\r", true}}) {
        CMemDataSource plainSource, gatheredSource;
        CZwtPane plain, gathered;
        const std::string expected = Show(&plain, &plainSource, c.table, 3, false);
        EXPECT_EQ(Show(&gathered, &gatheredSource, c.table, 3, true), expected) << c.what;
        EXPECT_EQ(gathered.RowCount(), plain.RowCount()) << c.what;
        if (c.runsChecked) {
            EXPECT_TRUE(InRuns(&gathered)) << c.what;
        }
        EXPECT_FALSE(InRuns(&plain)) << c.what;
    }
}

}  // namespace
