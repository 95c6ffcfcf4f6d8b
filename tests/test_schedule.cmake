# The longest tests: they start first (the highest cost), so that the run does not end waiting on
# one of them alone, and each ends as failed after its own bound rather than the general one.
# Read by ctest after every test is listed; a name no executable lists is passed over.
set(qn_long_tests
  WindowSweep.EveryWindowOnTheSampleLogs
  WindowSweep.EveryWindowOnAFolderOfEveryLogKind
  WindowSweep.TheSummaryWithTheReportSettingsOff
  WindowSweepTables.EveryTableMatchesTheReportTool
  WindowSweepTables.EveryRowDoubleClickTableMatchesTheReportTool
  WindowSweepTables.EveryCountryListAndChartMatchesTheReportTool
  Sampler.SamplesOfAThreadThatLoadsAndUnloadsALibraryAllEnd
  EngineFileLimit.AFolderPastTheLimitIsRefusedWhole)
foreach(qn_test IN LISTS qn_long_tests)
  set_tests_properties(${qn_test} PROPERTIES COST 1000 TIMEOUT 900)
endforeach()
