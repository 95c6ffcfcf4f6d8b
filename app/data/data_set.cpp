// The data-set bundles of the live analysis and of the two comparison sides.
#include "data/data_set.h"

#include <cstring>
#include <utility>

// Empties, fills and hands out bundles of pointers through which the same loading code can work on
// the live analysis or on either comparison side. A live bundle points at the program's own
// tables, a comparison bundle at members of its own object, so clearing through a bundle empties
// the tables behind it and leaves the pointers usable.
void ReportSideTables::Clear() {
    RunCountryShares.clear();
    FileCountryShares.clear();
    FileCountryCounts.clear();
    FileTextCache.clear();
    AllFilesCache.clear();
    LoginFlags.clear();
}

// Every pointer except prefs must be set, since each is followed without a null check.
void AnalysisDataSet::ClearAnalysis() {
    std::memset(state, 0, sizeof(*state));
    // Has to come after the memset, which would otherwise wipe the starting values set here.
    InitAnalysisStateFields(*state);
    inputFiles->clear();
    inputFileNames->clear();
    fileAnalyses->clear();
    runActions->Clear();
    ipAddresses->Clear();
    orgUnits->Clear();
    userIds->Clear();
    for (CKeyedTable* t : containers) t->Clear();
    actionCounts->clear();
    userEvents->Clear();
    perfSamples->clear();
    containerOpens->clear();
    userCounts->clear();
    side->Clear();
}

ReportSideTables& LiveReportTables() {
    static ReportSideTables tables;
    return tables;
}

// The bundle is returned by value but holds only addresses: ClearAnalysis on the copy empties the
// live analysis itself.
AnalysisDataSet LiveDataSet() {
    AnalysisData& d = Analysis();
    AnalysisDataSet s;
    s.prefs = &GetPreferences();
    s.state = &GetAnalysisState();
    s.inputFiles = &d.InputFiles;
    s.inputFileNames = &d.InputFileNames;
    s.fileAnalyses = &GetFileAnalyses();
    s.runActions = &d.RunActionTable;
    s.ipAddresses = &d.IpAddressTable;
    s.orgUnits = &d.OrgUnitTable;
    s.userIds = &d.UserIdTable;
    for (int k = 0; k < 3; ++k) s.containers[k] = &d.ContainerNameTables[k];
    s.actionCounts = &d.ActionCountsByFile;
    s.userEvents = &d.ActionUserEvents;
    s.perfSamples = &PerfSamples();
    s.containerOpens = &Readers().ContainerOpenCounts;
    s.userCounts = &Readers().UserCountsByFile;
    s.side = &LiveReportTables();
    return s;
}

ComparisonDataSet::ComparisonDataSet() {
    InitPreferences(prefs_, 0);
    InitAnalysisStateFields(state_);
    bundle_.prefs = &prefs_;
    bundle_.state = &state_;
    bundle_.inputFiles = &inputFiles_;
    bundle_.inputFileNames = &inputFileNames_;
    bundle_.fileAnalyses = &fileAnalyses_;
    bundle_.runActions = &runActions_;
    bundle_.ipAddresses = &ipAddresses_;
    bundle_.orgUnits = &orgUnits_;
    bundle_.userIds = &userIds_;
    for (int k = 0; k < 3; ++k) bundle_.containers[k] = &containers_[k];
    bundle_.actionCounts = &actionCounts_;
    bundle_.userEvents = &userEvents_;
    bundle_.perfSamples = &perfSamples_;
    bundle_.containerOpens = &containerOpens_;
    bundle_.userCounts = &userCounts_;
    bundle_.side = &side_;
}

void ComparisonDataSet::Reset() {
    bundle_.ClearAnalysis();
    // ClearAnalysis leaves the preferences alone, so they go back to their defaults separately.
    InitPreferences(prefs_, 0);
}

// Contents change places while both bundles keep pointing at their own members, so neither needs
// rebuilding.
void ComparisonDataSet::SwapAnalysisWith(ComparisonDataSet& other) {
    std::swap(state_, other.state_);
    inputFiles_.swap(other.inputFiles_);
    inputFileNames_.swap(other.inputFileNames_);
    fileAnalyses_.swap(other.fileAnalyses_);
}

ComparisonDataSet& GetComparisonDataSet(int side) {
    static ComparisonDataSet sets[2];
    // Any value but 1 gives the right side: 0, 2 and -1 all reach sets[0].
    return sets[side == 1 ? 1 : 0];
}
