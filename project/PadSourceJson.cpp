/*
 * Reads and writes what a pad or track plays: an audio sample with its metadata, playback,
 * analysis and chop, a plug-in instrument, or a MIDI instrument. readPadTrackSource picks the
 * branch by the kind text, and readAudioSampleSource then calls one reader per sub-object,
 * metadata first because the chop needs its length. Writers mirror that path through
 * addAudioSampleKeys. Several readers accept a second key layout where the current key is missing,
 * while writing uses the current layout plus a few extra character keys. Many playback numbers are
 * clamped on reading, and unknown mode texts fall back to a default mode.
 */
#include "project/PadSourceJson.h"

#include "project/MixerChannelJson.h"
#include "project/ProjectValueJson.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qo::project
{
namespace
{
    using domain::CharacterMode;
    using domain::ChopCreationMode;
    using domain::OstraRateMode;
    using domain::SampleChannelMode;

    // Limits applied on reading; the writers store these values as they stand. A pitch of 30
    // semitones therefore comes back as 24 and one of -40 as -24.
    constexpr std::int32_t minPitchSemitones = -24;
    constexpr std::int32_t maxPitchSemitones = 24;
    constexpr std::int32_t minMarlRate = 30;
    constexpr std::int32_t maxMarlRate = 200;
    constexpr std::int32_t maxMarlLevel = 99;
    constexpr std::int32_t maxLatencyCompensationMs = 100;

    /** Cue positions looked at in a stored chop; more can only be noise, as 64 are kept. */
    constexpr int maxStoredCuePositions = 4096;

    /** The range of target sample rates the second character engine's rate stands for. */
    constexpr double minMarlTargetRateHz = 3000.0;
    constexpr double maxMarlTargetRateHz = 20000.0;

    // The clean case leaves the switch and shares the final return, so a value outside the listed
    // ones is also written as "clean". The texts must match parseCharacterMode, which reads them
    // back.
    std::string_view characterModeText (CharacterMode mode) noexcept
    {
        switch (mode)
        {
        case CharacterMode::marl:
            return "marl";
        case CharacterMode::ostra:
            return "ostra";
        case CharacterMode::clean:
            break;
        }
        return "clean";
    }

    // Comparison is exact, so "Marl" or an empty text gives clean, as does a mode name this code
    // does not know.
    CharacterMode parseCharacterMode (const std::string& text) noexcept
    {
        if (text == "marl")
            return CharacterMode::marl;
        if (text == "ostra")
            return CharacterMode::ostra;
        return CharacterMode::clean;
    }

    // Pairs with parseOstraRateMode near the end of the namespace: both fall back to hifi, and a
    // text changed in one must be changed in the other.
    std::string_view ostraRateText (OstraRateMode mode) noexcept
    {
        switch (mode)
        {
        case OstraRateMode::standard:
            return "standard";
        case OstraRateMode::lofi:
            return "lofi";
        case OstraRateMode::lofi2:
            return "lofi2";
        case OstraRateMode::hifi:
            break;
        }
        return "hifi";
    }

    // Stereo is the fallback in both directions: an unlisted value is written as "stereo", and
    // parseChannelMode reads a missing or unknown text as stereo.
    std::string_view channelModeText (SampleChannelMode mode) noexcept
    {
        switch (mode)
        {
        case SampleChannelMode::monoLeft:
            return "monoLeft";
        case SampleChannelMode::monoRight:
            return "monoRight";
        case SampleChannelMode::mono:
            return "mono";
        case SampleChannelMode::stereo:
            break;
        }
        return "stereo";
    }

    SampleChannelMode parseChannelMode (const std::string& text) noexcept
    {
        if (text == "monoLeft")
            return SampleChannelMode::monoLeft;
        if (text == "monoRight")
            return SampleChannelMode::monoRight;
        if (text == "mono")
            return SampleChannelMode::mono;
        return SampleChannelMode::stereo;
    }

    // No parse function mirrors this one; readSampleChop compares the texts itself, with manual as
    // its fallback too, so a new mode needs adding in both places.
    std::string_view chopCreationModeText (ChopCreationMode mode) noexcept
    {
        switch (mode)
        {
        case ChopCreationMode::split:
            return "split";
        case ChopCreationMode::detect:
            return "detect";
        case ChopCreationMode::manual:
            break;
        }
        return "manual";
    }

    double clampUnit (double value) noexcept
    {
        return std::clamp (value, 0.0, 1.0);
    }

    std::int32_t clampMarlLevel (std::int32_t value) noexcept
    {
        return std::clamp (value, 0, maxMarlLevel);
    }

    //==============================================================================
    juce::var writeAssetReference (const domain::AudioAssetReference& asset)
    {
        JsonObjectWriter object;
        object.setText ("assetId", asset.assetId)
            .setText ("packageRelativeAssetPath", asset.packageRelativeAssetPath)
            .setText ("displayName", asset.displayName)
            .setText ("fileExtension", asset.fileExtension);
        if (! asset.contentHash.empty())
            object.setText ("contentHash", asset.contentHash);
        return object.toVar();
    }

    /** From an "asset" object (five keys) or, in older documents, from the sample object's
        own flat keys (no content hash). */
    domain::AudioAssetReference readAssetReference (const juce::var& sample)
    {
        const auto assetObject = jsonProperty (sample, "asset");
        const bool nested = isJsonObject (assetObject);
        // The reads below serve both layouts through this reference. assetObject is a local so
        // that it stays alive while source refers to it.
        const auto& source = nested ? assetObject : sample;

        domain::AudioAssetReference asset;
        asset.assetId = readTextKey (source, "assetId", "");
        asset.packageRelativeAssetPath = readTextKey (source, "packageRelativeAssetPath", "");
        asset.displayName = readTextKey (source, "displayName", "AUDIO SAMPLE");
        asset.fileExtension = readTextKey (source, "fileExtension", "");
        if (nested)
            asset.contentHash = readTextKey (source, "contentHash", "");
        return asset;
    }

    /** The keys of a sample, added to an object being written. */
    void addAudioSampleKeys (JsonObjectWriter& object, const domain::AudioSampleSource& sample)
    {
        // Shared by writePadTrackSource, where these keys follow "kind", and
        // writeAudioSampleSource, where they form the whole object; that is why it adds to a given
        // writer and does not return a value.
        object.set ("asset", writeAssetReference (sample.asset))
            .set ("metadata", writeSampleMetadata (sample.metadata))
            .set ("playback", writeSamplePlayback (sample.playback));

        // An analysis that is not valid is left out, since readSampleAnalysis would drop it on
        // loading anyway.
        if (sample.analysis.has_value() && sample.analysis->isValid())
            object.set ("analysis", writeSampleAnalysis (*sample.analysis));

        if (sample.chop.cueCount > 0)
            object.set ("chop", writeSampleChop (sample.chop));
    }

    //==============================================================================
    juce::var writeCharacter (const domain::SampleCharacterSettings& character)
    {
        const auto engine = characterModeText (character.characterMode);
        const auto rateMode = ostraRateText (character.ostraRate);

        // The flat keys are what this version reads; the engine and the two sub-objects
        // are written as well so that older readers find their own keys.
        return JsonObjectWriter()
            .setText ("activeEngine", engine)
            .setText ("characterMode", engine)
            .setText ("ostraRate", rateMode)
            .setInteger ("marlRate", character.marlRate)
            .setInteger ("marlFilter", character.marlFilter)
            .setInteger ("marlAaFilter", character.marlAaFilter)
            .setInteger ("marlGain", character.marlGain)
            .setInteger ("marlOutput", character.marlOutput)
            .set ("clean", JsonObjectWriter().toVar())
            .set ("marl", JsonObjectWriter()
                              .setInteger ("rate", character.marlRate)
                              .setInteger ("filter", character.marlFilter)
                              .setInteger ("aaFilter", character.marlAaFilter)
                              .setInteger ("gain", character.marlGain)
                              .setInteger ("output", character.marlOutput)
                              .toVar())
            .set ("ostra", JsonObjectWriter().setText ("rateMode", rateMode).toVar())
            .toVar();
    }

    /** The second engine's rate for a target sample rate: 3000 Hz gives 30, 20000 Hz 200. */
    std::int32_t marlRateFromTargetRate (double targetRateHz) noexcept
    {
        // The clamp keeps the logarithm defined for zero or negative rates and holds position to
        // 0..1.
        const auto hz = std::clamp (targetRateHz, minMarlTargetRateHz, maxMarlTargetRateHz);
        const auto position =
            std::log (hz / minMarlTargetRateHz) / std::log (maxMarlTargetRateHz / minMarlTargetRateHz);
        // The scale is even in the logarithm, not in Hz: 7746 Hz is halfway between 3000 and 20000
        // by ratio, so position is about 0.5 and the result is (8500 + 3000) / 100 = 115.
        const auto rate = static_cast<std::int32_t> (std::lround ((position * 17000.0 + 3000.0) / 100.0));
        return std::clamp (rate, minMarlRate, maxMarlRate);
    }

    /** The target sample rate a second-engine rate stands for (the inverse of the above). */
    double targetRateFromMarlRate (std::int32_t rate) noexcept
    {
        // Undoes the linear step first: rate 115 gives (11500 - 3000) / 17000 = 0.5, and 3000
        // times the square root of 20000 / 3000 is about 7746 Hz. The clamp keeps rates outside
        // 30..200 at the ends.
        const auto position = std::clamp ((rate * 100.0 - 3000.0) / 17000.0, 0.0, 1.0);
        return minMarlTargetRateHz * std::pow (maxMarlTargetRateHz / minMarlTargetRateHz, position);
    }

    // Reads the flat keys first, then lets the sub-objects fill in what those lacked. The order
    // matters, because the sub-object reads use the values already in character as their
    // fallbacks.
    domain::SampleCharacterSettings readCharacter (const juce::var& value)
    {
        domain::SampleCharacterSettings character;
        if (! isJsonObject (value))
            return character;

        // The current key wins when both are present; "activeEngine" is looked at only when
        // "characterMode" is missing or null, so an unknown text under "characterMode" gives clean
        // and not the other key's mode.
        const char* engineKey = isMissingOrNull (value, "characterMode") ? "activeEngine" : "characterMode";
        character.characterMode = parseCharacterMode (readTextKey (value, engineKey, ""));
        character.ostraRate = parseOstraRateMode (readTextKey (value, "ostraRate", ""));
        // The fallbacks for absent keys are a rate of 100 within 30..200, and levels of 99, 99, 25
        // and 66 within 0..99.
        character.marlRate = std::clamp (readIntegerKey (value, "marlRate", 100), minMarlRate, maxMarlRate);
        character.marlFilter = clampMarlLevel (readIntegerKey (value, "marlFilter", 99));
        character.marlAaFilter = clampMarlLevel (readIntegerKey (value, "marlAaFilter", 99));
        character.marlGain = clampMarlLevel (readIntegerKey (value, "marlGain", 25));
        character.marlOutput = clampMarlLevel (readIntegerKey (value, "marlOutput", 66));

        // Older documents kept the engines' values in sub-objects; each counts only where
        // the flat key is missing.
        if (const auto marl = jsonProperty (value, "marl"); isJsonObject (marl))
        {
            if (isMissingOrNull (value, "marlRate"))
            {
                character.marlRate =
                    std::clamp (readIntegerKey (marl, "rate", character.marlRate), minMarlRate, maxMarlRate);

                // A target rate in Hz overrides "rate": with "rate" 50 and a target of 20000 the
                // result is 200. Should the Hz value not be readable as a number, the fallback is
                // the Hz equivalent of the current rate, which converts back to the same rate.
                if (! isMissingOrNull (marl, "marlTargetSampleRateHz"))
                    character.marlRate = marlRateFromTargetRate (
                        readNumberKey (marl, "marlTargetSampleRateHz", targetRateFromMarlRate (character.marlRate)));
            }

            if (isMissingOrNull (value, "marlFilter"))
                character.marlFilter = clampMarlLevel (readIntegerKey (marl, "filter", character.marlFilter));
            if (isMissingOrNull (value, "marlAaFilter"))
                character.marlAaFilter = clampMarlLevel (readIntegerKey (marl, "aaFilter", character.marlAaFilter));
            if (isMissingOrNull (value, "marlGain"))
                character.marlGain = clampMarlLevel (readIntegerKey (marl, "gain", character.marlGain));
            if (isMissingOrNull (value, "marlOutput"))
                character.marlOutput = clampMarlLevel (readIntegerKey (marl, "output", character.marlOutput));
        }

        // A stored flat "ostraRate", even an unknown text, keeps the sub-object from being
        // consulted.
        if (const auto ostra = jsonProperty (value, "ostra");
            isJsonObject (ostra) && isMissingOrNull (value, "ostraRate"))
            character.ostraRate = parseOstraRateMode (readTextKey (ostra, "rateMode", ""));

        return character;
    }

    // A missing envelope gives the struct's default, while an object with missing keys gets
    // zero-length phases at full level, filled in key by key. Values are held to 0..1 before the
    // phases are summed, so the sum is at most 3.
    domain::AdsrEnvelope readAdsr (const juce::var& value)
    {
        domain::AdsrEnvelope adsr;
        if (! isJsonObject (value))
            return adsr;

        adsr.attackFraction = clampUnit (readNumberKey (value, "attackFraction", 0.0));
        adsr.attackLevel = clampUnit (readNumberKey (value, "attackLevel", 1.0));
        adsr.decayFraction = clampUnit (readNumberKey (value, "decayFraction", 0.0));
        adsr.sustainLevel = clampUnit (readNumberKey (value, "sustainLevel", 1.0));
        adsr.releaseFraction = clampUnit (readNumberKey (value, "releaseFraction", 0.0));

        // The three phases share the played length; scale them down together when they overrun it.
        const auto sum = adsr.attackFraction + adsr.decayFraction + adsr.releaseFraction;
        if (sum > 1.0)
        {
            // Fractions of 0.8, 0.4 and 0.4 sum to 1.6, so scale is 0.625 and they become 0.5,
            // 0.25 and 0.25, keeping their proportions. The two levels are not touched.
            const auto scale = 1.0 / sum;
            adsr.attackFraction *= scale;
            adsr.decayFraction *= scale;
            adsr.releaseFraction *= scale;
        }

        return adsr;
    }
} // namespace

//==============================================================================
juce::var writePadTrackSource (const domain::PadTrackSource& source)
{
    // A kind without a name is written as "empty", which readPadTrackSource turns into a default
    // source.
    auto kindText = domain::padTrackSourceKindName (source.kind);
    JsonObjectWriter object;
    object.setText ("kind", kindText.empty() ? std::string_view ("empty") : kindText);

    // A sample is written whenever one is held, without looking at the kind, while the other two
    // branches also require their kind. At most one payload goes into the object, and a plug-in
    // that is not valid is left out, leaving the kind on its own.
    if (source.audioSample.has_value())
        addAudioSampleKeys (object, *source.audioSample);
    else if (source.kind == domain::PadTrackSourceKind::instrumentPlugin && source.plugin.has_value() &&
             source.plugin->isValid())
        object.set ("plugin", writeExternalPluginState (*source.plugin));
    else if (source.kind == domain::PadTrackSourceKind::midiInstrument && source.midiInstrument.has_value())
        object.set ("midiInstrument", writeMidiInstrumentSource (*source.midiInstrument));

    return object.toVar();
}

// Takes the whole pad object and not just its "source", because the pitch fallback and the layout
// without a "source" object both live on the pad itself.
domain::PadTrackSource readPadTrackSource (const juce::var& pad)
{
    const auto fallbackPitch = readIntegerKey (pad, "pitchSemitones", 0);
    const auto source = jsonProperty (pad, "source");

    if (! isJsonObject (source))
    {
        // In this layout the pad's "state" names the kind and the sample lies under
        // "audioSampleSource". Any other state, or a sample that cannot be read, gives a default
        // source.
        if (readTextKey (pad, "state", "") == "audioSample")
            if (auto sample = readAudioSampleSource (jsonProperty (pad, "audioSampleSource"), fallbackPitch))
                return domain::PadTrackSource::fromAudioSample (std::move (*sample));
        return {};
    }

    const auto kind = readTextKey (source, "kind", "");

    if (kind == "audioSample")
    {
        if (auto sample = readAudioSampleSource (source, fallbackPitch))
            return domain::PadTrackSource::fromAudioSample (std::move (*sample));
        return {};
    }

    if (kind == "instrumentPlugin")
    {
        // A plug-in state that is not valid is replaced by a blank one and still passed to
        // fromInstrumentPlugin, so half-read details are not carried along. That also covers what
        // the writer produces for such a source, a kind with no "plugin" key.
        auto plugin = readExternalPluginState (jsonProperty (source, "plugin"));
        return domain::PadTrackSource::fromInstrumentPlugin (plugin.isValid() ? std::move (plugin)
                                                                              : domain::ExternalPluginInsertState{});
    }

    if (kind == "midiInstrument")
        return domain::PadTrackSource::fromMidiInstrument (
            readMidiInstrumentSource (jsonProperty (source, "midiInstrument")));

    return {};
}

juce::var writeAudioSampleSource (const domain::AudioSampleSource& sample)
{
    JsonObjectWriter object;
    addAudioSampleKeys (object, sample);
    return object.toVar();
}

std::optional<domain::AudioSampleSource> readAudioSampleSource (const juce::var& value, std::int32_t fallbackPitch)
{
    if (! isJsonObject (value))
        return std::nullopt;

    domain::AudioSampleSource sample;
    sample.asset = readAssetReference (value);
    // Id and path are the two required parts; if either is empty, the sample is refused before the
    // rest is read.
    if (sample.asset.assetId.empty() || sample.asset.packageRelativeAssetPath.empty())
        return std::nullopt;

    // The second key name is used when "metadata" is missing or null; the object under either key
    // has the same shape.
    const char* metadataKey = isMissingOrNull (value, "metadata") ? "audioMetadata" : "metadata";
    sample.metadata = readSampleMetadata (jsonProperty (value, metadataKey));
    sample.playback = readSamplePlayback (jsonProperty (value, "playback"), fallbackPitch);
    sample.analysis = readSampleAnalysis (jsonProperty (value, "analysis"));
    // Has to stay after the metadata read, because the cue positions are normalised with the
    // sample length found there.
    sample.chop = readSampleChop (jsonProperty (value, "chop"), sample.metadata.lengthInSamples);
    return sample;
}

juce::var writeSampleMetadata (const domain::AudioSampleMetadata& metadata)
{
    // The length goes out as a double, which holds whole numbers exactly up to 2 to the power of
    // 53, far beyond real sample lengths.
    return JsonObjectWriter()
        .setNumber ("sampleRate", metadata.sampleRate)
        .setInteger ("numChannels", metadata.numChannels)
        .setNumber ("lengthInSamples", static_cast<double> (metadata.lengthInSamples))
        .setNumber ("durationSeconds", metadata.durationSeconds)
        .toVar();
}

domain::AudioSampleMetadata readSampleMetadata (const juce::var& value)
{
    domain::AudioSampleMetadata metadata;
    if (! isJsonObject (value))
        return metadata;

    metadata.sampleRate = readNumberKey (value, "sampleRate", 0.0);
    metadata.numChannels = static_cast<std::uint16_t> (readIntegerKey (value, "numChannels", 0));
    metadata.lengthInSamples = readInt64NumberKey (value, "lengthInSamples", 0);
    metadata.durationSeconds = readNumberKey (value, "durationSeconds", 0.0);
    return metadata;
}

juce::var writeSamplePlayback (const domain::SamplePlaybackSettings& playback)
{
    const auto& adsr = playback.adsr;
    const auto& loop = playback.loop;
    const auto& voice = playback.voice;

    // Built apart from the chain below because "chokeGroup" is optional and has to fall between
    // "maxVoices" and "channelMode" to keep the key order.
    JsonObjectWriter voiceObject;
    voiceObject
        .setText ("allocationMode",
                  voice.allocationMode == domain::VoiceAllocationMode::monophonic ? "monophonic" : "polyphonic")
        .setInteger ("maxVoices", voice.maxVoices);
    if (voice.chokeGroup.has_value())
        voiceObject.setInteger ("chokeGroup", *voice.chokeGroup);
    voiceObject.setText ("channelMode", channelModeText (voice.channelMode));

    return JsonObjectWriter()
        .set ("region", JsonObjectWriter()
                            .setNumber ("startNormalized", playback.region.startNormalized)
                            .setNumber ("endNormalized", playback.region.endNormalized)
                            .toVar())
        .setText ("triggerMode", playback.triggerMode == domain::SampleTriggerMode::gate ? "gate" : "oneShot")
        .setInteger ("pitchSemitones", playback.pitchSemitones)
        .set ("adsr", JsonObjectWriter()
                          .setNumber ("attackFraction", adsr.attackFraction)
                          .setNumber ("attackLevel", adsr.attackLevel)
                          .setNumber ("decayFraction", adsr.decayFraction)
                          .setNumber ("sustainLevel", adsr.sustainLevel)
                          .setNumber ("releaseFraction", adsr.releaseFraction)
                          .toVar())
        .set ("loop", JsonObjectWriter()
                          .setBoolean ("loopActive", loop.loopActive)
                          .setNumber ("loopStartNormalized", loop.loopStartNormalized)
                          .setNumber ("loopEndNormalized", loop.loopEndNormalized)
                          .setNumber ("crossfadeSeconds", loop.crossfadeSeconds)
                          .setNumber ("loopReleaseNormalized", loop.loopReleaseNormalized)
                          .toVar())
        .setBoolean ("reverse", playback.reverse)
        .setInteger ("muteGroup", playback.muteGroup)
        .set ("voice", voiceObject.toVar())
        .set ("character", writeCharacter (playback.character))
        .toVar();
}

domain::SamplePlaybackSettings readSamplePlayback (const juce::var& value, std::int32_t fallbackPitch)
{
    domain::SamplePlaybackSettings playback;
    // Set before the early return, so a sample with no playback object still takes the pad's
    // pitch.
    playback.pitchSemitones = std::clamp (fallbackPitch, minPitchSemitones, maxPitchSemitones);
    if (! isJsonObject (value))
        return playback;

    if (const auto region = jsonProperty (value, "region"); isJsonObject (region))
    {
        playback.region.startNormalized = readNumberKey (region, "startNormalized", 0.0);
        playback.region.endNormalized = readNumberKey (region, "endNormalized", 1.0);
    }

    // Loop points default to the region, wherever it lies.
    auto& loop = playback.loop;
    // Has to follow the region read. With a region of 0.25..0.75 and no loop object, the loop also
    // runs from 0.25 to 0.75 and its release point is 0.75; the loop keys read later replace these
    // one at a time.
    loop.loopStartNormalized = playback.region.startNormalized;
    loop.loopEndNormalized = playback.region.endNormalized;
    loop.loopReleaseNormalized = playback.region.endNormalized;

    playback.triggerMode = readTextKey (value, "triggerMode", "") == "gate" ? domain::SampleTriggerMode::gate
                                                                            : domain::SampleTriggerMode::oneShot;
    playback.pitchSemitones =
        std::clamp (readIntegerKey (value, "pitchSemitones", fallbackPitch), minPitchSemitones, maxPitchSemitones);
    playback.adsr = readAdsr (jsonProperty (value, "adsr"));

    if (const auto loopValue = jsonProperty (value, "loop"); isJsonObject (loopValue))
    {
        // When "loopActive" is absent, a "mode" text of exactly "forward" switches the loop on and
        // any other leaves it off.
        loop.loopActive = isMissingOrNull (loopValue, "loopActive") ? readTextKey (loopValue, "mode", "") == "forward"
                                                                    : readBooleanKey (loopValue, "loopActive");
        loop.loopStartNormalized = readNumberKey (loopValue, "loopStartNormalized", loop.loopStartNormalized);
        loop.loopEndNormalized = readNumberKey (loopValue, "loopEndNormalized", loop.loopEndNormalized);
        loop.crossfadeSeconds = readNumberKey (loopValue, "crossfadeSeconds", 0.0);
        loop.loopReleaseNormalized = readNumberKey (loopValue, "loopReleaseNormalized", loop.loopReleaseNormalized);
    }

    playback.reverse = readBooleanKey (value, "reverse");
    playback.muteGroup = std::clamp (readIntegerKey (value, "muteGroup", 0), 0, domain::maxMuteGroup);

    // A sustain loop only makes sense while the pad is held.
    if (loop.loopActive)
        playback.triggerMode = domain::SampleTriggerMode::gate;

    // The voice object is optional as a whole; without it the struct's own defaults stay, whereas
    // an object with missing keys gives polyphonic, one voice and stereo.
    if (const auto voiceValue = jsonProperty (value, "voice"); isJsonObject (voiceValue))
    {
        auto& voice = playback.voice;
        voice.allocationMode = readTextKey (voiceValue, "allocationMode", "") == "monophonic"
                                   ? domain::VoiceAllocationMode::monophonic
                                   : domain::VoiceAllocationMode::polyphonic;
        voice.maxVoices = readIntegerKey (voiceValue, "maxVoices", 1);
        // No fallback number is passed, because the group is optional and the writer omits the key
        // when none is set.
        voice.chokeGroup = readIntegerKey (voiceValue, "chokeGroup");
        voice.channelMode = parseChannelMode (readTextKey (voiceValue, "channelMode", ""));
    }

    playback.character = readCharacter (jsonProperty (value, "character"));
    return playback;
}

// Unknown results are left out: no "bpm" when it is 0 or less, and no "keyRoot" or "keyMode"
// unless hasKey holds. On loading, the reader's fallbacks give 0.0 and -1 for them. Both
// confidences are written regardless.
juce::var writeSampleAnalysis (const domain::AudioSampleAnalysis& analysis)
{
    JsonObjectWriter object;
    object.setInteger ("analysisVersion", analysis.analysisVersion);
    if (analysis.bpm > 0.0)
        object.setNumber ("bpm", analysis.bpm);
    object.setNumber ("bpmConfidence", static_cast<double> (analysis.bpmConfidence));
    if (analysis.hasKey())
        object.setInteger ("keyRoot", analysis.keyRoot)
            .setText ("keyMode", analysis.keyMode == domain::KeyMode::minor ? "minor" : "major");
    object.setNumber ("keyConfidence", static_cast<double> (analysis.keyConfidence));
    if (! analysis.assetContentHash.empty())
        object.setText ("assetContentHash", analysis.assetContentHash);
    return object.toVar();
}

std::optional<domain::AudioSampleAnalysis> readSampleAnalysis (const juce::var& value)
{
    if (! isJsonObject (value))
        return std::nullopt;

    domain::AudioSampleAnalysis analysis;
    analysis.analysisVersion = readIntegerKey (value, "analysisVersion", 1);
    analysis.bpm = readNumberKey (value, "bpm", 0.0);
    // Confidences are clamped, so 1.3 becomes 1.0, while tempo and root are taken as stored and
    // left for isValid to judge.
    analysis.bpmConfidence = static_cast<float> (clampUnit (readNumberKey (value, "bpmConfidence", 0.0)));
    analysis.keyRoot = readIntegerKey (value, "keyRoot", -1);
    analysis.keyMode = trimmedLowerCase (readTextKey (value, "keyMode", "")) == "minor" ? domain::KeyMode::minor
                                                                                        : domain::KeyMode::major;
    analysis.keyConfidence = static_cast<float> (clampUnit (readNumberKey (value, "keyConfidence", 0.0)));
    analysis.assetContentHash = readTextKey (value, "assetContentHash", "");

    // One failed check discards the whole analysis, so the sample loads without one and keeps its
    // other parts.
    if (! analysis.isValid())
        return std::nullopt;
    return analysis;
}

juce::var writeSampleChop (const domain::SampleChop& chop)
{
    // Limiting the count before the loop keeps the index within the cue positions a chop can hold;
    // a negative count becomes 0 and yields a void value.
    const auto count = std::clamp (chop.cueCount, 0, domain::maxChopCues);
    if (count == 0)
        return {};

    juce::Array<juce::var> positions;
    for (int index = 0; index < count; ++index)
        positions.add (numberValue (chop.cuePositionsNormalized[static_cast<std::size_t> (index)]));

    return JsonObjectWriter()
        .setInteger ("cueCount", count)
        .set ("cuePositionsNormalized", positions)
        .setText ("creationMode", chopCreationModeText (chop.creationMode))
        .toVar();
}

domain::SampleChop readSampleChop (const juce::var& value, std::int64_t lengthInSamples)
{
    // The cues come from the positions array alone: the stored "cueCount" is not read, so a count
    // that disagrees with the array has no effect.
    const auto* elements = jsonProperty (value, "cuePositionsNormalized").getArray();
    if (! isJsonObject (value) || elements == nullptr)
        return {};

    std::vector<double> positions;
    const int count = std::min (elements->size(), maxStoredCuePositions);
    positions.reserve (static_cast<std::size_t> (count));
    for (int index = 0; index < count; ++index)
        positions.push_back (static_cast<double> (elements->getReference (index)));

    auto chop = domain::normalizeChopCuePositions (positions, lengthInSamples);

    const auto mode = trimmedLowerCase (readTextKey (value, "creationMode", ""));
    // Assigned after normalising, since that call returns a whole new chop and would overwrite it.
    chop.creationMode = mode == "split"    ? ChopCreationMode::split
                        : mode == "detect" ? ChopCreationMode::detect
                                           : ChopCreationMode::manual;
    return chop;
}

domain::OstraRateMode parseOstraRateMode (std::string_view text) noexcept
{
    if (text == "standard")
        return OstraRateMode::standard;
    if (text == "lofi")
        return OstraRateMode::lofi;
    if (text == "lofi2")
        return OstraRateMode::lofi2;
    return OstraRateMode::hifi;
}

juce::var writeMidiInstrumentSource (const domain::MidiInstrumentSource& midiInstrument)
{
    return JsonObjectWriter()
        .setText ("midiOutputIdentifier", midiInstrument.midiOutputIdentifier)
        .setText ("midiOutputName", midiInstrument.midiOutputName)
        .setInteger ("rootNoteMidi", midiInstrument.rootNoteMidi)
        .setInteger ("audioInputFirstChannel", midiInstrument.audioInputFirstChannel)
        .setText ("audioInputName", midiInstrument.audioInputName)
        .setInteger ("latencyCompensationMs", midiInstrument.latencyCompensationMs)
        .toVar();
}

domain::MidiInstrumentSource readMidiInstrumentSource (const juce::var& value)
{
    domain::MidiInstrumentSource midiInstrument;
    if (! isJsonObject (value))
        return midiInstrument;

    midiInstrument.midiOutputIdentifier = readTextKey (value, "midiOutputIdentifier", "");
    midiInstrument.midiOutputName = readTextKey (value, "midiOutputName", "");
    // A missing root note becomes 60 before the clamp, so the result lies within the allowed notes
    // either way.
    midiInstrument.rootNoteMidi = std::clamp (readIntegerKey (value, "rootNoteMidi", 60),
                                              domain::minMidiInstrumentRootNote, domain::maxMidiInstrumentRootNote);
    midiInstrument.audioInputFirstChannel = readIntegerKey (value, "audioInputFirstChannel", -1);
    midiInstrument.audioInputName = readTextKey (value, "audioInputName", "");
    // A stored 250 becomes 100 and a negative value becomes 0.
    midiInstrument.latencyCompensationMs =
        std::clamp (readIntegerKey (value, "latencyCompensationMs", 0), 0, maxLatencyCompensationMs);
    return midiInstrument;
}

} // namespace qo::project
