// The comparison's two files: acceptance, sides, reset, swap and the load through states 15-17.
#include "compare/comparison_files.h"

#include <cstdlib>
#include <cstring>

#include "core/analysis_data.h"
#include "core/vozeveva_app.h"
#include "data/qnl_reader.h"

namespace {

// Holds the path and open source of each side's file and takes both through acceptance, loading,
// swapping and reset. A file is opened and checked, then assigned to a side; once both sides are
// chosen, the load starts and the engine's hooks read the right side and then the left. The shared
// file records, the processing state and the callback must therefore be set before the engine runs
// its steps. The right side sits at index 0 and the left at 1, matching the side constants.
ComparisonFile gFiles[2];
// May be null: the engine's hook is Compared, which tests this pointer before it calls.
void (*gCompared)(CVozevevaApp& app) = nullptr;

// Any value other than kLeftSide selects the right side, so the index stays within the two
// entries.
ComparisonFile& FileOf(int side) { return gFiles[side == kLeftSide ? 1 : 0]; }

// The first 50 bytes of a resource, cut at the first zero.
bool HeaderText(QnlSource& source, FourCC type, std::string* out) {
    std::string bytes;
    if (!source.Get(type, 0, &bytes)) return false;
    // Cuts to 50 bytes without lengthening: a 4-byte resource stays 4 bytes. A resource that
    // starts with a zero gives empty text and still returns true.
    bytes.resize(std::min<size_t>(bytes.size(), 50));
    *out = bytes.substr(0, bytes.find('\0'));
    return true;
}

// State 15: the right side first (SecondSetOpen 0), then the left.
int OpenNextSide(CVozevevaApp&) {
    // The step counter starts again at 0 for each side, or the second side would continue from the
    // first one's last step.
    GetProcessingState().CompareStep = 0;
    return kStateCompareLoading;
}

// SecondSetOpen decides whose file is read, and the returned step is stored for the next call. The
// source is only lent here; the side's file record keeps ownership.
void ReadStep(CVozevevaApp& app) {
    const int side = GetAnalysisState().SecondSetOpen ? kLeftSide : kRightSide;
    GetProcessingState().CompareStep = ReadComparisonDataStep(&app, FileOf(side).source.get(), side);
}

void Compared(CVozevevaApp& app) {
    if (gCompared) gCompared(app);
}

}  // namespace

// Reads the 'Verh' header before judging the name, so noVersionHeader is also reported for a file
// refused for its extension. A file that cannot be opened leaves it false.
std::unique_ptr<QnlSource> OpenComparisonFile(const std::string& path, bool* noVersionHeader) {
    if (noVersionHeader) *noVersionHeader = false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    auto source = std::make_unique<QnlSource>();
    if (source->OpenFile(path) != 0) return nullptr;
    std::string header, version;
    const bool hasHeader = HeaderText(*source, MakeFourCC("Verh"), &header);
    if (noVersionHeader) *noVersionHeader = !hasHeader;
    // Compares the text from the last dot, with case: "a.QNL" and "a.qnl.bak" are both refused.
    // The npos test comes first because substr would throw on it.
    if (dot == std::string::npos || name.substr(dot) != ".qnl") return nullptr;
    if (!hasHeader || header != "QNLA") return nullptr;
    if (!HeaderText(*source, MakeFourCC("Vers"), &version)) return nullptr;
    // Read as a decimal number: leading digits count, anything else reads as 0.
    const long long number = std::strtoll(version.c_str(), nullptr, 10);
    // "1100" and "1100b" pass, while "1099" and "v1200", which reads as 0, are refused.
    if (number <= 1099) return nullptr;
    return source;
}

ComparisonFile& GetComparisonFile(int side) { return FileOf(side); }

bool IsComparisonSideChosen(int side) { return FileOf(side).source && FileOf(side).source->IsOpen(); }

// Goes by the sides' paths, not by their open sources. With both sides named, or neither, a box
// without a fixed side gives the left.
int ComparisonSideForBox(int16_t boxId) {
    const bool leftNamed = !FileOf(kLeftSide).path.empty(), rightNamed = !FileOf(kRightSide).path.empty();
    if (boxId != 2115 && (boxId == 1081 || (leftNamed && !rightNamed))) return kRightSide;
    return kLeftSide;
}

// Moving the new source in destroys the one the side held before. The side's loaded analysis data
// is not touched until a load or reset.
void AssignComparisonSide(int side, std::unique_ptr<QnlSource> source, const std::string& path) {
    ComparisonFile& file = FileOf(side);
    file.source = std::move(source);
    file.path = path;
}

// A side without a file map, or with an empty one, is also called "All Files".
std::string ComparisonSideName(int side) {
    AnalysisDataSet& ds = GetComparisonDataSet(side).Bundle();
    if (ds.inputFileNames && ds.inputFileNames->size() == 1) return ds.inputFileNames->begin()->second;
    return "All Files";
}

void ResetComparisonSets() {
    for (int side : {kLeftSide, kRightSide}) {
        GetComparisonDataSet(side).Reset();
        FileOf(side) = ComparisonFile{};
    }
}

void SwapComparisonSets() {
    // The open files go with their names: a later reload reads each side's file again.
    std::swap(FileOf(kLeftSide).source, FileOf(kRightSide).source);
    std::swap(FileOf(kLeftSide).path, FileOf(kRightSide).path);
    GetComparisonDataSet(kLeftSide).SwapAnalysisWith(GetComparisonDataSet(kRightSide));
}

// Both sides are checked before anything changes, so a refusal leaves the processing state as it
// was.
bool StartComparisonLoad(CVozevevaApp& app) {
    if (!IsComparisonSideChosen(kLeftSide) || !IsComparisonSideChosen(kRightSide)) return false;
    // A new comparison loads the right side first again.
    GetAnalysisState().SecondSetOpen = 0;
    GetProcessingState().CompareStep = 0;
    app.SetState(kStateCompareOpen);
    return true;
}

void InstallComparisonEngine(void (*compared)(CVozevevaApp& app)) {
    gCompared = compared;
    // Copies the current hooks and replaces three of them, so hooks set elsewhere survive. Calling
    // this without an argument clears the callback.
    EngineHooks hooks = GetEngineHooks();
    hooks.openSecondDataStore = &OpenNextSide;
    hooks.readComparisonStep = &ReadStep;
    hooks.compareDataSets = &Compared;
    SetEngineHooks(hooks);
}

// Writes to reason only on failure, and the pointer must not be null then. The left file is opened
// first, so it stays assigned when the right one is refused.
bool LoadComparisonSession(CVozevevaApp& app, const std::string& left, const std::string& right, std::string* reason) {
    ResetComparisonSets();
    for (const auto& [side, path] : {std::pair<int, const std::string&>{kLeftSide, left}, {kRightSide, right}}) {
        std::unique_ptr<QnlSource> source = OpenComparisonFile(path);
        if (!source) {
            *reason = path + ": Wrong File Format...";
            return false;
        }
        AssignComparisonSide(side, std::move(source), path);
    }
    // Passes the current callback back in, because the default argument would drop it.
    InstallComparisonEngine(gCompared);
    if (!StartComparisonLoad(app)) {
        *reason = "the files could not be chosen";
        return false;
    }
    // The limit of 1,000,000 steps ends a load that never finishes; the state test below then
    // reports it as failed.
    for (long i = 0; i < 1000000 && app.HasRunWork(); ++i) app.RunStep();
    if (app.State() != kStateDone || app.LastStatus() == kInvalidFileFormat) {
        *reason = kInvalidFileFormat;
        return false;
    }
    return true;
}
