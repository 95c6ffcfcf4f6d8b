// Test programs that write reports stop the chart workers after their last test, as the program
// does before it ends: no worker's thread outlives the tests or draws while the statics go.
#include <gtest/gtest.h>

#include "output/chart_files.h"

namespace {

class ChartWorkersEnvironment : public ::testing::Environment {
public:
    void TearDown() override { StopChartWorkers(); }
};

[[maybe_unused]] ::testing::Environment* const gChartWorkers =
    ::testing::AddGlobalTestEnvironment(new ChartWorkersEnvironment);

}  // namespace
