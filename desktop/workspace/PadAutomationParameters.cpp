/*
 * Connects the labels on the pads page's controls with automation parameter ids, reads a pad's
 * present value for an id and makes a new lane from it. A label goes through the catalogue table
 * to an id; the id then selects the value and, by the catalogue's flag, the curve. Chop cues are
 * numbered, so they are handled by prefix ahead of the table in both the label lookup and the
 * value lookup. Unknown labels give an empty id and unknown ids give 0, so neither is reported as
 * an error.
 */
#include "desktop/workspace/PadAutomationParameters.h"

#include "domain/AutomationParameterCatalogue.h"
#include "domain/PadTrack.h"

#include <utility>

namespace qo::desktop
{

namespace
{
    // Beat of the second point of a new lane.
    constexpr double newLaneEndBeat = 384.0;

    double flag (bool value) noexcept
    {
        return value ? 1.0 : 0.0;
    }
} // namespace

std::string padAutomationParameterForControl (const juce::String& label)
{
    const auto key = label.trim().toUpperCase();
    const juce::String chopCuePrefix (domain::padChopCueDisplayNamePrefix.data(),
                                      domain::padChopCueDisplayNamePrefix.size());

    if (key.startsWith (chopCuePrefix))
    {
        // Text without a leading number reads as 0, which the range check turns into an empty id
        // along with numbers that are too high.
        const auto number = key.substring (chopCuePrefix.length()).getIntValue();
        return number >= 1 && number <= domain::padChopCueParameterCount
                   ? std::string (domain::padChopCueParameterIdPrefix) + std::to_string (number)
                   : std::string();
    }

    // A control is labelled with the parameter's display name or its long label.
    const auto text = key.toStdString();

    // The check for an empty long label matters: without it, an empty control label would match
    // the first parameter that has none.
    for (const auto& parameter : domain::padAutomationParameterTable())
        if (text == parameter.displayName || (! parameter.longLabel.empty() && text == parameter.longLabel))
            return std::string (parameter.parameterId);

    return {};
}

bool isPadParameterStepped (const std::string& parameterId)
{
    const auto* parameter = domain::findPadAutomationParameterEntry (parameterId);
    return parameter != nullptr && parameter->stepped;
}

bool isAutomatablePadParameter (const std::string& id)
{
    // A deny list: an id the catalogue does not know passes, so callers should take ids from
    // `padAutomationParameterForControl`, which returns an empty one for unknown labels.
    return ! id.empty() && id != "pad.adsr" && id != "pad.slices" && id != "pad.sensitivity";
}

bool isPadControlAutomatable (const juce::String& label)
{
    return isAutomatablePadParameter (padAutomationParameterForControl (label));
}

double padParameterCurrentValue (const domain::PadTrack& pad, const std::string& id)
{
    // Held in a local for the whole function because the references below point into it.
    const auto source = pad.audioSampleSource();

    if (! source)
        return 0.0;

    const auto& playback = source->playback;
    const auto& character = playback.character;
    const auto& chop = source->chop;

    // A starts-with test. Cue numbers count from 1 and the positions from 0, so "pad.chopCue3"
    // reads position 2, and only if the pad has at least three cues; otherwise the value is 0.
    if (id.rfind (domain::padChopCueParameterIdPrefix, 0) == 0)
    {
        const auto cue = std::atoi (id.c_str() + domain::padChopCueParameterIdPrefix.size());
        return cue >= 1 && cue <= chop.cueCount ? chop.cuePositionsNormalized[static_cast<std::size_t> (cue - 1)] : 0.0;
    }

    // One row per id, with switches and modes turned into numbers. "pad.poly" is 1 for monophonic,
    // not polyphonic, and "pad.type" is 1 for gate. "pad.character" is 1 for marl, 2 for ostra and
    // 0 for the rest, and "pad.rate" reads 0 outside marl. "pad.loop" and "pad.loopActive" share
    // one flag, while "pad.adsr" and "pad.sensitivity" are constants. A parameter added to the
    // catalogue needs a row here too, or its new lanes start at 0.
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
    // Two points of equal value make a flat lane, so it begins at the pad's present setting: a
    // pitch of -3 gives -3 at beat 0 and at beat 384.
    lane.points = {{0.0, value}, {newLaneEndBeat, value}};
    return lane;
}

} // namespace qo::desktop
