#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/*
    Records the areas a component asks to repaint, without a window, and
    keeps them from reaching its parent. Install it with
    `component.setCachedComponentImage (new RepaintRecorder())`; the
    component owns it from then on. Message thread.
*/
namespace qo::test
{

class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    /** Installs a recorder on the component and returns it (owned by the component), with the
        repaint of the installation itself forgotten. */
    static RepaintRecorder& installOn (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder();
        component.setCachedComponentImage (recorder);
        recorder->areas.clear();
        return *recorder;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({0, 0, 1 << 20, 1 << 20});
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
};

} // namespace qo::test
