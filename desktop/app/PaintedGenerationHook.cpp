#include "desktop/app/PaintedGenerationHook.h"
#include "desktop/app/TestHookSwitch.h"

#include <cstdlib>
#include <optional>

namespace qo::desktop
{

class PaintedGenerationHook::Watcher final : public juce::Component, private juce::ComponentListener
{
public:
    Watcher (juce::Component& windowToWatch, std::function<std::int64_t()> generationToRead)
        : window (windowToWatch)
        , generation (std::move (generationToRead))
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        setAccessible (false);
        setOpaque (false);
        window.addAndMakeVisible (this);
        window.addComponentListener (this);
        setBounds (window.getLocalBounds());
    }

    ~Watcher() override
    {
        window.removeComponentListener (this);
        window.removeChildComponent (this);
    }

    void paint (juce::Graphics&) override
    {
        const auto painted = generation();

        if (painted == lastLogged)
            return;

        lastLogged = painted;
        // The window copies what was painted to the screen once every paint has returned; the
        // posted line comes after that.
        juce::MessageManager::callAsync (
            [painted] { juce::Logger::writeToLog ("Test hook: painted model generation " + juce::String (painted)); });
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { setBounds (window.getLocalBounds()); }

    // A component added to the window later could hide this one and keep its paint from being
    // called: it stays the window's top child.
    void componentChildrenChanged (juce::Component&) override
    {
        if (window.getIndexOfChildComponent (this) != window.getNumChildComponents() - 1)
            toFront (false);
    }

    juce::Component& window;
    std::function<std::int64_t()> generation;
    std::optional<std::int64_t> lastLogged;
};

PaintedGenerationHook::PaintedGenerationHook (juce::Component& window, std::function<std::int64_t()> generation)
{
    if (! isTestHookSwitchedOn (std::getenv (environmentVariable)))
        return;

    watcher = std::make_unique<Watcher> (window, std::move (generation));
    juce::Logger::writeToLog ("Test hook: the model generation of each paint is logged");
}

PaintedGenerationHook::~PaintedGenerationHook() = default;

} // namespace qo::desktop
