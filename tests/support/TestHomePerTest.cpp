#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

// The test framework's side of the temporary home: kept apart from TestHome.cpp so that
// programs without the framework (benchmarks, the fuzzer) can link the home alone.
namespace qo::test
{
namespace
{
    class HomePerTest final : public ::testing::EmptyTestEventListener
    {
    public:
        void OnTestStart (const ::testing::TestInfo&) override { moveTemporaryHomeTo (std::to_string (++count)); }

    private:
        int count = 0;
    };
} // namespace

void giveEachTestAHomeOfItsOwn()
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new HomePerTest());
}

} // namespace qo::test
