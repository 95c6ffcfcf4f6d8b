// qn-report-table: prints one report table of a folder run in-process or of a saved analysis.
//   qn-report-table (--run FOLDER | --load FILE.qnl) [--set KEY=VALUE]... [--select NAME]
//                   [--unscramble] [--raw] OPERATION [ARG]...
// Exit 0 printed (maybe empty), 1 usage, 2 source refused, 3 no table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/analysis_session.h"
#include "data/qnl_reader.h"
#include "data/report_controller.h"
#include "files/resources/rez_container.h"
#include "voiceweb/voiceweb_hooks.h"
#include "voiceweb/voiceweb_operations.h"

namespace {
constexpr const char* kProgram = "qn-report-table";

int Usage(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    std::fprintf(stderr,
                 "usage: %s (--run FOLDER | --load FILE.qnl) [--set KEY=VALUE]... [--select NAME] [--unscramble] "
                 "[--raw] OPERATION [ARG]...\n",
                 kProgram);
    return 1;
}

// A decimal or 0x number; false when the text is none.
bool Number(const std::string& text, int32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

struct Operation {
    std::vector<const char*> args;  // "text" or "number" per argument
    std::function<TextTable(AnalysisDataSet&, const std::vector<std::string>&, const std::vector<int32_t>&)> run;
};

std::map<std::string, Operation> Operations(const std::string& loadedPath) {
    using C = CReportController;
    std::map<std::string, Operation> ops;
    ops["BuildFileFrequentUsersTable"] = {{"number", "number", "number"}, [](auto& ds, auto&, auto& n) {
        return C::BuildFileFrequentUsersTable(ds, n[0], n[1], n[2]); }};
    ops["BuildAllFilesFrequentUsersTable"] = {{"number", "number"}, [](auto& ds, auto&, auto& n) {
        return C::BuildAllFilesFrequentUsersTable(ds, n[0], n[1]); }};
    ops["BuildUserLoginsTable"] = {{"text", "number", "number"}, [](auto& ds, auto& t, auto& n) {
        return C::BuildUserLoginsTable(ds, t[0], n[1], n[2]); }};
    ops["BuildStatisticsTable"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildStatisticsTable(ds, t[0]); }};
    ops["BuildIpActivityTable"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildIpActivityTable(ds, t[0]); }};
    ops["BuildIpChoiceList"] = {{}, [](auto& ds, auto&, auto&) { return C::BuildIpChoiceList(ds); }};
    ops["BuildOrgUnitChoiceList"] = {{}, [](auto& ds, auto&, auto&) { return C::BuildOrgUnitChoiceList(ds); }};
    ops["BuildUserIdChoiceList"] = {{}, [](auto& ds, auto&, auto&) { return C::BuildUserIdChoiceList(ds); }};
    ops["BuildUserIdClientCounts"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildUserIdClientCounts(ds, t[0]); }};
    ops["BuildClientCounts"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildClientCounts(ds, t[0]); }};
    ops["BuildFileChoiceListFromIndex"] = {{}, [](auto& ds, auto&, auto&) -> TextTable {
        return C::BuildFileChoiceListFromIndex(ds); }};
    ops["LoadAnalysedResource"] = {{"type", "number"}, [loadedPath](auto&, auto& t, auto& n) -> TextTable {
        FourCC type = 0;
        if (loadedPath.empty() || !ParseFourCC(t[0], &type)) return std::nullopt;
        return C::LoadAnalysedResource(loadedPath, type, n[1]); }};
    for (auto& [name, op] : VoiceWebOperations()) {
        ops[name] = {op.args, [run = op.run](auto&, auto& t, auto& n) { return run(t, n); }};
    }
    return ops;
}
}  // namespace

int main(int argc, char** argv) {
    std::string runFolder, loadFile, select, operation;
    bool unscramble = false, raw = false;
    std::vector<SettingChange> changes;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)option;
            return argv[++i];
        };
        if (!operation.empty()) {
            operands.push_back(a);
        } else if (a == "--run" || a == "--load" || a == "--set" || a == "--select") {
            const char* v = value(a.c_str());
            if (!v) return Usage(a + " needs a value");
            if (a == "--run") runFolder = v;
            if (a == "--load") loadFile = v;
            if (a == "--select") select = v;
            if (a == "--set") {
                SettingChange change;
                std::string error;
                if (!ParseSettingAssignment(v, &change, &error)) return Usage(error);
                changes.push_back(change);
            }
        } else if (a == "--unscramble") {
            unscramble = true;
        } else if (a == "--raw") {
            raw = true;
        } else if (a.rfind("--", 0) == 0) {
            return Usage("unknown option " + a);
        } else {
            operation = a;
        }
    }
    if (runFolder.empty() == loadFile.empty()) return Usage("give one of --run and --load");
    if (operation.empty()) return Usage("no operation");
    const std::map<std::string, Operation> ops = Operations(loadFile);
    auto op = ops.find(operation);
    if (op == ops.end()) return Usage("unknown operation " + operation);
    if (operands.size() != op->second.args.size()) return Usage(operation + " takes " + std::to_string(op->second.args.size()) + " arguments");
    std::vector<int32_t> numbers(operands.size(), 0);
    for (size_t k = 0; k < operands.size(); ++k) {
        if (std::strcmp(op->second.args[k], "number") == 0 && !Number(operands[k], &numbers[k])) {
            return Usage("not a number: " + operands[k]);
        }
    }

    // A run takes the default settings, never the stored ones, and neither saves nor reports.
    for (const char* key : {"SaveData=0", "CreateReport=0"}) {
        SettingChange change;
        std::string error;
        if (ParseSettingAssignment(key, &change, &error)) changes.push_back(change);
    }
    // The web reader loads the agent keys through the web statistics' hook.
    InstallVoiceWebHooks();
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    PrepareSession(app, display, changes);
    if (!runFolder.empty()) {
        if (!RunFolderSession(app, runFolder) || app.State() != kStateDone) {
            std::fprintf(stderr, "%s: the folder run did not finish: %s\n", kProgram, app.LastStatus().c_str());
            return 2;
        }
        // Viewing a web log run's reports classifies its agents first.
        if (GetAnalysisState().WebTablesReady) PrepareWebReports();
    } else {
        std::string reason;
        if (!LoadSavedSession(app, loadFile, &reason)) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, loadFile.c_str(), reason.c_str());
            return 2;
        }
    }
    AnalysisDataSet ds = LiveDataSet();
    if (!select.empty()) {
        std::memset(ds.state->SelectedFile, 0, sizeof ds.state->SelectedFile);
        std::memcpy(ds.state->SelectedFile, select.data(), std::min(select.size(), sizeof ds.state->SelectedFile - 1));
    }
    TextTable table = op->second.run(ds, operands, numbers);
    if (!table) {
        std::fprintf(stderr, "%s: %s gave no table\n", kProgram, operation.c_str());
        return 3;
    }
    if (unscramble) ScrambleText(*table);
    if (!raw) {
        for (char& c : *table) {
            if (c == '\r') c = '\n';
        }
    }
    std::fwrite(table->data(), 1, table->size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
