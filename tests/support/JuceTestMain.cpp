#include "tests/support/TestHome.h"
#include "ui/X11WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Test programs that use JUCE run their tests on the message thread, as the
// application does.
int main (int argc, char** argv)
{
    qo::test::installTemporaryHome();
    qo::ui::prepareX11WindowManagerAtoms();
    ::testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
