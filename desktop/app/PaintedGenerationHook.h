#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace qo::desktop
{

/**
    A hook for tests of the real application: says in the log which model generation the
    window had when it last painted, so that a test that looks at the screen after an edit
    waits until the window has painted it. Two looks alike do not prove that: on a loaded
    machine one paint of a page can take longer than the time between two looks, and the
    screen keeps the old picture meanwhile.

    Installed only when the environment asks for it, QO_TEST_PAINTED_GENERATION=1; the log then
    says "Test hook: the model generation of each paint is logged", and after each paint of the
    window whose generation differs from the last one logged,
    "Test hook: painted model generation 57". The line is written by a call the paint posts,
    so it comes after the paint's copy to the screen.

    It only watches: a see-through component over the whole window, taking no clicks and no
    focus, whose paint (every paint of the window reaches it) notes the generation. It never
    asks for a paint itself, so a page that forgets to repaint after an edit still shows so.
    Without the variable nothing is installed. Message thread.
*/
class PaintedGenerationHook final
{
public:
    static constexpr const char* environmentVariable = "QO_TEST_PAINTED_GENERATION";

    /** Watches `window`'s paints when the environment asks for it; `generation` reads the
        project's model generation. */
    PaintedGenerationHook (juce::Component& window, std::function<std::int64_t()> generation);
    ~PaintedGenerationHook();

    bool isInstalled() const noexcept { return watcher != nullptr; }

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher;

    JUCE_DECLARE_NON_COPYABLE (PaintedGenerationHook)
};

} // namespace qo::desktop
