/*
 * Installs the private home and the contract handler before Google Test reads its arguments, then
 * runs the tests and returns their result.
 */
#include "tests/support/TestHome.h"
#include "tests/support/ThreadContractFailures.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    qo::test::installTemporaryHome();
    qo::test::failTestsOnBrokenThreadContracts();
    ::testing::InitGoogleTest (&argc, argv);
    qo::test::giveEachTestAHomeOfItsOwn();
    return RUN_ALL_TESTS();
}
