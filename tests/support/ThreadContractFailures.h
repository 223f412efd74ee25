#pragma once

namespace qo::test
{

/**
    Turns every broken thread contract (`QO_ASSERT_OWNER_THREAD` and the
    rendering checks of domain/ThreadContract.h) into a failure of the test
    that runs, on whichever thread the check failed. Both test mains call it
    first thing; a test that means to break a contract expects the failure
    with EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS.
*/
void failTestsOnBrokenThreadContracts();

} // namespace qo::test
