#include "desktop/workspace/PadAutomationParameters.h"

#include "domain/PadTrack.h"

#include <array>
#include <utility>

namespace qo::desktop
{

namespace
{
    constexpr const char* chopCuePrefix = "CHOP CUE ";
    constexpr int maxChopCueNumber = 64;

    struct PadControl
    {
        const char* label;
        const char* parameterId;
        bool step;
    };

    constexpr std::array padControls{
        PadControl{"TYPE", "pad.type", true},
        PadControl{"POLY", "pad.poly", true},
        PadControl{"PITCH", "pad.pitch", false},
        PadControl{"LOOP", "pad.loop", true},
        PadControl{"ADSR", "pad.adsr", true},
        PadControl{"MUTE", "pad.muteGroup", false},
        PadControl{"PAN", "pad.panMode", false},
        PadControl{"REVERSE", "pad.reverse", true},
        PadControl{"CHAR", "pad.character", false},
        PadControl{"RATE", "pad.rate", false},
        PadControl{"FILTER", "pad.filter", false},
        PadControl{"AA", "pad.aa", false},
        PadControl{"GAIN", "pad.gain", false},
        PadControl{"OUTPUT", "pad.output", false},
        PadControl{"START", "pad.start", false},
        PadControl{"END", "pad.end", false},
        PadControl{"ATTACK", "pad.adsrAttack", false},
        PadControl{"DECAY SUSTAIN", "pad.adsrDecaySustain", false},
        PadControl{"RELEASE", "pad.adsrRelease", false},
        PadControl{"LOOP START", "pad.loopStart", false},
        PadControl{"LS", "pad.loopStart", false},
        PadControl{"LOOP END", "pad.loopEnd", false},
        PadControl{"LE", "pad.loopEnd", false},
        PadControl{"LOOP RELEASE", "pad.loopRelease", false},
        PadControl{"LR", "pad.loopRelease", false},
        PadControl{"LOOP CROSSFADE", "pad.loopCrossfade", false},
        PadControl{"XFADE", "pad.loopCrossfade", false},
        PadControl{"LOOP ACTIVE", "pad.loopActive", true},
        PadControl{"SLICES", "pad.slices", false},
        PadControl{"SENS", "pad.sensitivity", false},
    };

    constexpr double newLaneEndBeat = 384.0;

    double flag (bool value) noexcept
    {
        return value ? 1.0 : 0.0;
    }
} // namespace

std::string padAutomationParameterForControl (const juce::String& label)
{
    const auto key = label.trim().toUpperCase();

    if (key.startsWith (chopCuePrefix))
    {
        const auto number = key.substring (juce::String (chopCuePrefix).length()).getIntValue();
        return number >= 1 && number <= maxChopCueNumber ? "pad.chopCue" + std::to_string (number) : std::string();
    }

    for (const auto& control : padControls)
        if (key == control.label)
            return control.parameterId;

    return {};
}

bool isPadParameterStepped (const std::string& parameterId)
{
    for (const auto& control : padControls)
        if (parameterId == control.parameterId)
            return control.step;

    return false;
}

bool isAutomatablePadParameter (const std::string& id)
{
    return ! id.empty() && id != "pad.adsr" && id != "pad.slices" && id != "pad.sensitivity";
}

bool isPadControlAutomatable (const juce::String& label)
{
    return isAutomatablePadParameter (padAutomationParameterForControl (label));
}

double padParameterCurrentValue (const domain::PadTrack& pad, const std::string& id)
{
    const auto source = pad.audioSampleSource();

    if (! source)
        return 0.0;

    const auto& playback = source->playback;
    const auto& character = playback.character;
    const auto& chop = source->chop;

    if (id.rfind ("pad.chopCue", 0) == 0)
    {
        const auto cue = std::atoi (id.c_str() + 11);
        return cue >= 1 && cue <= chop.cueCount ? chop.cuePositionsNormalized[static_cast<std::size_t> (cue - 1)] : 0.0;
    }

    const std::pair<const char*, double> values[] = {
        {"pad.type", flag (playback.triggerMode == domain::SampleTriggerMode::gate)},
        {"pad.poly", flag (playback.voice.allocationMode == domain::VoiceAllocationMode::monophonic)},
        {"pad.pitch", playback.pitchSemitones},
        {"pad.loop", flag (playback.loop.loopActive)},
        {"pad.adsr", 1.0},
        {"pad.muteGroup", playback.muteGroup},
        {"pad.panMode", static_cast<double> (playback.voice.channelMode)},
        {"pad.reverse", flag (playback.reverse)},
        {"pad.character", character.characterMode == domain::CharacterMode::marl    ? 1.0
                          : character.characterMode == domain::CharacterMode::ostra ? 2.0
                                                                                    : 0.0},
        {"pad.rate", character.characterMode == domain::CharacterMode::marl ? character.marlRate : 0},
        {"pad.filter", character.marlFilter},
        {"pad.aa", character.marlAaFilter},
        {"pad.gain", character.marlGain},
        {"pad.output", character.marlOutput},
        {"pad.start", playback.region.startNormalized},
        {"pad.end", playback.region.endNormalized},
        {"pad.adsrAttack", playback.adsr.attackFraction},
        {"pad.adsrDecaySustain", playback.adsr.sustainLevel},
        {"pad.adsrRelease", playback.adsr.releaseFraction},
        {"pad.loopStart", playback.loop.loopStartNormalized},
        {"pad.loopEnd", playback.loop.loopEndNormalized},
        {"pad.loopRelease", playback.loop.loopReleaseNormalized},
        {"pad.loopCrossfade", playback.loop.crossfadeSeconds},
        {"pad.loopActive", flag (playback.loop.loopActive)},
        {"pad.slices", chop.cueCount},
        {"pad.sensitivity", 0.0},
    };

    for (const auto& [parameterId, value] : values)
        if (id == parameterId)
            return value;

    return 0.0;
}

domain::AutomationLane makePadParameterAutomationLane (const domain::PadTrack& pad, const std::string& parameterId)
{
    const auto value = padParameterCurrentValue (pad, parameterId);
    domain::AutomationLane lane;
    lane.parameterId = parameterId;
    lane.curve = isPadParameterStepped (parameterId) ? domain::AutomationCurve::step : domain::AutomationCurve::linear;
    lane.enabled = true;
    lane.points = {{0.0, value}, {newLaneEndBeat, value}};
    return lane;
}

} // namespace qo::desktop
