/*
 * Installs a handler that records a broken thread contract as a non-fatal test failure at the file
 * and line it is given.
 */
#include "tests/support/ThreadContractFailures.h"

#include "domain/ThreadContract.h"

#include <gtest/gtest.h>

namespace qo::test
{

void failTestsOnBrokenThreadContracts()
{
    domain::setThreadContractFailureHandler (
        [] (const char* expectedThread, const char* file, int line)
        { ADD_FAILURE_AT (file, line) << "thread contract broken: called outside " << expectedThread; });
}

} // namespace qo::test
