// Every test program runs in a home of its own: the programs its tests start store their settings
// and state there, never in the home of whoever runs the tests, and what one test program stored
// never reaches another running beside it.
#include <gtest/gtest.h>

#include <memory>

#include "support/test_support.h"

namespace {

class OwnHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { home_ = std::make_unique<qntest::PrivateHome>(); }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<qntest::PrivateHome> home_;
};

[[maybe_unused]] ::testing::Environment* const gOwnHome = ::testing::AddGlobalTestEnvironment(new OwnHomeEnvironment);

}  // namespace
