#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    qo::test::installTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
