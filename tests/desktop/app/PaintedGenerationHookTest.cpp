#include "desktop/app/PaintedGenerationHook.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The test hook that logs the model generation each paint of the real application's window
// showed: a paint logs its generation once it changed, after the paint, and the hook neither
// takes input nor asks for paints of its own.

namespace qo::test::painted_generation
{
/** A window's stand-in with a picture of its own. */
struct Window final : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

/** Paints the whole window as its peer would (every child over the area included), then
    delivers what the paint posted. */
void paintWindow (juce::Component& window)
{
    window.createComponentSnapshot (window.getLocalBounds());
    drainPostedMessages();
}
} // namespace qo::test::painted_generation

TEST (PaintedGenerationHook, EachPaintLogsANewGenerationOnceAndTheHookTakesNoInput)
{
    namespace pg = qo::test::painted_generation;
    qo::test::LogCapture log ("Test hook: ");
    pg::Window window;
    window.setBounds (0, 0, 400, 300);
    window.setVisible (true);
    std::int64_t generation = 7;

    ::setenv (qo::desktop::PaintedGenerationHook::environmentVariable, "1", 1);
    auto hook = std::make_unique<qo::desktop::PaintedGenerationHook> (window, [&generation] { return generation; });
    ::unsetenv (qo::desktop::PaintedGenerationHook::environmentVariable);
    ASSERT_TRUE (hook->isInstalled());
    qo::test::drainPostedMessages();
    EXPECT_EQ (log.lines(), juce::StringArray{"Test hook: the model generation of each paint is logged"})
        << "nothing is logged before a paint";

    pg::paintWindow (window);
    pg::paintWindow (window);
    generation = 9;
    pg::paintWindow (window);

    const juce::StringArray expected{"Test hook: the model generation of each paint is logged",
                                     "Test hook: painted model generation 7", "Test hook: painted model generation 9"};
    EXPECT_EQ (log.lines(), expected);

    // Clicks reach what lies under it, and it keeps covering the window above a later child.
    juce::Component later;
    window.addAndMakeVisible (later);
    later.setBounds (10, 10, 50, 50);
    window.setSize (640, 480);
    EXPECT_EQ (window.getComponentAt (20, 20), &later);
    EXPECT_EQ (window.getComponentAt (300, 300), &window);
    auto* watcher = window.getChildComponent (window.getNumChildComponents() - 1);
    ASSERT_NE (watcher, &later) << "the hook stays the top child";
    EXPECT_EQ (watcher->getBounds(), window.getLocalBounds());
    EXPECT_FALSE (watcher->getWantsKeyboardFocus());

    hook.reset();
    EXPECT_EQ (window.getNumChildComponents(), 1) << "the hook leaves nothing behind";
    generation = 11;
    pg::paintWindow (window);
    EXPECT_EQ (log.lines(), expected);
    window.removeChildComponent (&later);
}

TEST (PaintedGenerationHook, WithoutTheVariableNothingIsAddedOrLogged)
{
    qo::test::LogCapture log ("Test hook: ");
    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    ::unsetenv (qo::desktop::PaintedGenerationHook::environmentVariable);

    const qo::desktop::PaintedGenerationHook hook (window, [] { return std::int64_t{3}; });
    qo::test::painted_generation::paintWindow (window);

    EXPECT_FALSE (hook.isInstalled());
    EXPECT_EQ (window.getNumChildComponents(), 0);
    EXPECT_TRUE (log.lines().isEmpty());
}
