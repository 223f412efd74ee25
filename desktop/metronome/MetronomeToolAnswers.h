#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopSettingChanges;

/**
    The metronome's side of the AI tools: its state as the tools read it and the tools' change
    of it, over the setting changes (one undo step per change).

    Message thread only; what it references outlives it.
*/
class MetronomeToolAnswers
{
public:
    MetronomeToolAnswers (DesktopSettingChanges& settingChanges, const runtime::ProjectSession& session,
                          std::function<bool()> enabledForCurrentTransport);

    /** The metronome's settings as texts and levels, whether it sounds in the current
        transport state, and the model generation. */
    juce::var stateJson() const;
    /** The tool's arguments applied over the current settings as one step "Change METRONOME
        settings" (none when nothing changed); a refused choice answers {"ok": false, "error",
        "modelGeneration"} and applies nothing. */
    juce::var apply (const juce::var& arguments);

private:
    DesktopSettingChanges& settingChanges;
    const runtime::ProjectSession& session;
    std::function<bool()> enabledForCurrentTransport;
};

} // namespace qo::desktop
