#include "desktop/app/DrawnTextCheckHook.h"
#include "desktop/app/TestHookSwitch.h"

#include "ui/text/TextLine.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

namespace qo::desktop
{

namespace
{
    // Filled by the painting threads, emptied by the message thread's timer.
    struct CollectedTexts
    {
        std::mutex lock;
        std::uint64_t checked = 0;
        std::set<juce::String> seen;
        std::vector<juce::String> unlogged;
    };

    CollectedTexts& collected()
    {
        static CollectedTexts texts;
        return texts;
    }

    // A long session draws the same few cut labels over and over: each is kept once, and a
    // bound keeps a runaway from growing without end.
    constexpr std::size_t mostDistinctTexts = 2000;

    void observeDrawnText (const ui::DrawnTextLine& line)
    {
        auto& texts = collected();
        const std::scoped_lock held (texts.lock);
        ++texts.checked;

        if (line.useEllipsis || ! ui::isTextLineCut (line.width, line.area.getWidth()) ||
            texts.seen.size() >= mostDistinctTexts)
            return;

        auto entry = "\"" + line.text + "\" " + juce::String (line.width, 1) + " px in " +
                     juce::String (line.area.getWidth(), 1) + " px";

        if (texts.seen.insert (entry).second)
            texts.unlogged.push_back (std::move (entry));
    }
} // namespace

DrawnTextCheckHook::DrawnTextCheckHook()
{
    if (! isTestHookSwitchedOn (std::getenv (environmentVariable)))
        return;

    installed = true;

    {
        auto& texts = collected();
        const std::scoped_lock held (texts.lock);
        texts.checked = 0;
        texts.seen.clear();
        texts.unlogged.clear();
    }

    ui::setDrawnTextObserver (observeDrawnText);
    juce::Logger::writeToLog ("Test hook: every text drawn is checked against its box");
    startTimer (200);
}

DrawnTextCheckHook::~DrawnTextCheckHook()
{
    stopTimer();

    if (installed)
    {
        ui::setDrawnTextObserver (nullptr);
        flush();
    }
}

void DrawnTextCheckHook::flush()
{
    std::vector<juce::String> lines;
    std::uint64_t checked = 0;

    {
        auto& texts = collected();
        const std::scoped_lock held (texts.lock);
        lines.swap (texts.unlogged);
        checked = texts.checked;
    }

    for (const auto& line : lines)
        juce::Logger::writeToLog ("Test hook: text wider than its box: " + line);

    if (checked != checkedLogged)
    {
        checkedLogged = checked;
        juce::Logger::writeToLog ("Test hook: " + juce::String (static_cast<juce::int64> (checked)) + " texts checked");
    }
}

void DrawnTextCheckHook::timerCallback()
{
    // Cut texts at once; the count at least once a second (5 ticks), so the log stays short.
    if (++ticksSinceCount < 5)
    {
        auto& texts = collected();
        const std::scoped_lock held (texts.lock);

        if (texts.unlogged.empty())
            return;
    }

    ticksSinceCount = 0;
    flush();
}

} // namespace qo::desktop
