#include "audio/engine/PadAuditionEngine.h"

#include "sequencer/JsonDocumentText.h"
#include "sequencer/JsonOutput.h"
#include "sequencer/SequencerJsonValues.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

/*
    The sequencer state document: everything the engine's sequencer keeps, as
    one JSON object (the project stores it as text and undo keeps copies of
    it). Message thread only, like the stores it reads and replaces.

    Restoring is all or nothing. Every section is read into fresh stores and
    plain values first; only when the whole document has been read does the
    engine stop, drop its target and take the new state. A refused document
    leaves the engine exactly as it was, playing or not.
*/
namespace qo::audio
{
namespace
{
    constexpr int documentVersion = 2;
    constexpr const char* defaultSongName = "SONG";

    constexpr double defaultTempoBpm = 120.0;
    constexpr int defaultSignatureNumerator = 4;
    constexpr int defaultSignatureDenominator = 4;
    constexpr sequencer::Tick defaultLoopLengthTicks = 384;
    constexpr sequencer::Tick minimumLoopLengthTicks = 6;

    // A sequence's own tempo range; the transport's is wider (30..320).
    constexpr double minSequenceTempoBpm = 20.0;
    constexpr double maxSequenceTempoBpm = 300.0;

    /** Surrounding white space removed; "SONG" when nothing is left. */
    std::string trimmedSongName (const std::string& name)
    {
        // Built from the pointer pair: model text is UTF-8, but a stray byte
        // must not trip JUCE's validity assertion.
        const auto trimmed =
            juce::String (juce::CharPointer_UTF8 (name.data()), juce::CharPointer_UTF8 (name.data() + name.size()))
                .trim();

        return trimmed.isEmpty() ? std::string (defaultSongName) : trimmed.toStdString();
    }

    /** Absent keys and JSON nulls both read as void. */
    bool hasValue (const juce::var& object, const char* key)
    {
        const auto* dynamicObject = object.getDynamicObject();

        if (dynamicObject == nullptr)
            return false;

        const auto& value = dynamicObject->getProperty (juce::Identifier (key));
        return ! value.isVoid() && ! value.isUndefined();
    }

    /**
        JUCE's integer conversion of the "version" value (absent 0, doubles
        truncated), done here for doubles so that a huge or non-finite number
        cannot reach an undefined float-to-int cast.
    */
    std::int64_t readVersion (const juce::var& document)
    {
        const auto* dynamicObject = document.getDynamicObject();

        if (dynamicObject == nullptr)
            return 0;

        const auto& value = dynamicObject->getProperty ("version");

        if (value.isDouble())
        {
            const auto number = static_cast<double> (value);
            return std::isfinite (number) && std::abs (number) < 1.0e9 ? static_cast<std::int64_t> (number) : 0;
        }

        if (value.isInt64())
            return static_cast<juce::int64> (value);

        return static_cast<int> (value);
    }

    /** Ids taken as signed ticks, as the transport keys store them. */
    sequencer::Tick readSignedTick (const juce::var& object, const char* key, sequencer::Tick defaultValue)
    {
        return static_cast<sequencer::Tick> (
            sequencer::readUInt64Property (object, key, static_cast<std::uint64_t> (defaultValue)));
    }

    struct TransportSettings
    {
        double bpm = defaultTempoBpm;
        int signatureNumerator = defaultSignatureNumerator;
        int signatureDenominator = defaultSignatureDenominator;
        bool signatureExplicit = false;
        sequencer::Tick playheadTick = 0;
        bool songLoopEnabled = false;
        bool songLoopRangeCustom = false;
        sequencer::Tick songLoopStartTick = 0;
        sequencer::Tick songLoopLengthTicks = defaultLoopLengthTicks;
    };

    /** A "Transport" that is no object reads as all defaults. */
    TransportSettings readTransportSettings (const juce::var& transport)
    {
        TransportSettings settings;
        settings.bpm = sequencer::readDoubleProperty (transport, "bpm", defaultTempoBpm);
        settings.signatureNumerator =
            sequencer::readSmallIntProperty (transport, "signatureNumerator", defaultSignatureNumerator);
        settings.signatureDenominator =
            sequencer::readSmallIntProperty (transport, "signatureDenominator", defaultSignatureDenominator);
        settings.signatureExplicit =
            hasValue (transport, "signatureNumerator") && hasValue (transport, "signatureDenominator");
        settings.playheadTick = readSignedTick (transport, "playheadTick", 0);
        settings.songLoopEnabled = sequencer::readStrictFlagProperty (transport, "songLoopEnabled", false);
        settings.songLoopRangeCustom = sequencer::readStrictFlagProperty (transport, "songLoopRangeCustom", false);

        const auto loopStart = readSignedTick (transport, "songLoopStartTick", 0);
        settings.songLoopStartTick = loopStart < 1 ? 0 : loopStart;

        const auto loopLength = readSignedTick (transport, "songLoopLengthTicks", defaultLoopLengthTicks);
        settings.songLoopLengthTicks = loopLength < 7 ? minimumLoopLengthTicks : loopLength;
        return settings;
    }

    /**
        A version 1 document kept no sequences: its single sequence plays the
        active pattern in that pattern's group, or else the first pattern of
        every group, all from tick 0.
    */
    void buildFirstVersionSequence (const sequencer::SequencerPatternEngine& patterns, double bpm,
                                    std::uint64_t activePatternId, sequencer::SequencerSequenceEngine& sequences)
    {
        const auto number = sequences.createSequence (sequencer::defaultSequenceName (1));

        if (! std::isnan (bpm))
            sequences.setSequenceTempo (number, std::clamp (bpm, minSequenceTempoBpm, maxSequenceTempoBpm));

        if (const auto* active = patterns.findPattern (activePatternId))
        {
            sequences.setGroupStartPattern (patterns, number, active->groupIndex, activePatternId);
            return;
        }

        std::array<bool, sequencer::groupCount> groupPlaced{};

        for (const auto& pattern : patterns.patterns())
        {
            const auto group = static_cast<std::size_t> (pattern.groupIndex);

            if (group < groupPlaced.size() && ! groupPlaced[group])
                groupPlaced[group] =
                    sequences.setGroupStartPattern (patterns, number, pattern.groupIndex, pattern.patternId);
        }
    }

    /** A fully read document, waiting to be committed to the engine. */
    struct ReadSequencerState
    {
        sequencer::SequencerPatternEngine patterns;
        sequencer::SequencerSequenceEngine sequences;
        sequencer::SequencerArrangement arrangement;
        std::string songName;
        TransportSettings transport;
        std::uint64_t activePatternId = 0;
        int wantedSequenceNumber = 0;
        int signatureNumerator = defaultSignatureNumerator;
        int signatureDenominator = defaultSignatureDenominator;
    };

    /** False when the document cannot be read; nothing outside `state` is touched. */
    bool readDocument (const juce::var& document, ReadSequencerState& state)
    {
        if (! document.isObject())
            return false;

        const auto version = readVersion (document);

        if (version != 1 && version != 2)
            return false;

        if (! state.patterns.readJson (document["PatternEngine"]))
            return false;

        state.songName = trimmedSongName (sequencer::readTextProperty (document, "SongName"));
        state.transport = readTransportSettings (document["Transport"]);

        const auto& playback = document["Playback"];
        state.activePatternId = sequencer::readUInt64Property (playback, "activePlaybackPatternId", 0);

        if (version == 2)
        {
            if (! state.sequences.readJson (document["SequenceEngine"], state.patterns))
                return false;
        }
        else
        {
            buildFirstVersionSequence (state.patterns, state.transport.bpm, state.activePatternId, state.sequences);
        }

        if (state.sequences.sequenceCount() == 0)
            state.sequences.createSequence (sequencer::defaultSequenceName (1));

        if (! state.arrangement.readJson (document["Arrangement"]))
            return false;

        state.wantedSequenceNumber =
            static_cast<int> (sequencer::readUInt64Property (playback, "activePlaybackSequenceNumber", 0) & 0xffu);

        state.signatureNumerator = state.transport.signatureNumerator;
        state.signatureDenominator = state.transport.signatureDenominator;

        if (! state.transport.signatureExplicit)
        {
            const auto* sequence = state.sequences.findSequence (state.wantedSequenceNumber);

            if (sequence == nullptr)
                sequence = state.sequences.findSequence (state.sequences.sequenceNumberAt (0));

            if (sequence != nullptr)
            {
                state.signatureNumerator = sequence->signatureNumerator;
                state.signatureDenominator = sequence->signatureDenominator;
            }
        }

        if (! sequencer::isValidTimeSignature (state.signatureNumerator, state.signatureDenominator))
        {
            state.signatureNumerator = defaultSignatureNumerator;
            state.signatureDenominator = defaultSignatureDenominator;
        }

        return true;
    }
} // namespace

juce::var PadAuditionEngine::writeSequencerState() const
{
    sequencer::JsonTreeOutput out;
    writeSequencerState (out);
    return out.result();
}

void PadAuditionEngine::writeSequencerState (sequencer::JsonOutput& out) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    out.beginObject();
    out.intMember ("version", documentVersion);
    out.textMember ("SongName", trimmedSongName (songName));

    out.key ("Transport");
    out.beginObject();
    out.numberMember ("bpm", transport.getTempoBpm());
    out.intMember ("signatureNumerator", signatureNumerator.load (std::memory_order_relaxed));
    out.intMember ("signatureDenominator", signatureDenominator.load (std::memory_order_relaxed));
    out.tickMember ("playheadTick", transport.getPlayheadTick());
    out.boolMember ("songLoopEnabled", songLoopEnabled);
    out.boolMember ("songLoopRangeCustom", songLoopRangeCustom);
    out.tickMember ("songLoopStartTick", songLoopStartTick);
    out.tickMember ("songLoopLengthTicks", songLoopLengthTicks);
    out.endObject();

    out.key ("Playback");
    out.beginObject();
    out.intMember ("activePlaybackSequenceNumber", activePlaybackSequenceNumber & 0xff);
    out.idMember ("activePlaybackPatternId", activePlaybackPatternId);
    out.endObject();

    out.key ("PatternEngine");
    patternEngine.writeJson (out);
    out.key ("SequenceEngine");
    sequenceEngine.writeJson (out);
    out.key ("Arrangement");
    arrangement.writeJson (out);
    out.endObject();
}

PadAuditionEngine::SequencerStateFingerprint PadAuditionEngine::sequencerStateFingerprint() const
{
    // Keep this beside writeSequencerState: a value saved there and missing here would let a
    // stale text stand for a changed state.
    QO_ASSERT_OWNER_THREAD (ownerThread);
    SequencerStateFingerprint now;
    now.patternStore = patternEngine.identity();
    now.patterns = patternEngine.revision();
    now.sequenceStore = sequenceEngine.identity();
    now.sequences = sequenceEngine.revision();
    now.arrangementStore = arrangement.identity();
    now.arrangement = arrangement.revision();
    now.tempo = transport.getTempoBpm();
    now.signatureNumerator = signatureNumerator.load (std::memory_order_relaxed);
    now.signatureDenominator = signatureDenominator.load (std::memory_order_relaxed);
    now.playhead = transport.getPlayheadTick();
    now.loopEnabled = songLoopEnabled;
    now.loopRangeCustom = songLoopRangeCustom;
    now.loopStart = songLoopStartTick;
    now.loopLength = songLoopLengthTicks;
    now.sequenceNumber = activePlaybackSequenceNumber;
    now.patternId = activePlaybackPatternId;
    now.songName = songName;
    return now;
}

std::string PadAuditionEngine::serializeSequencerState() const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    sequencer::JsonTextOutput out;
    writeSequencerState (out);
    return std::move (out.text);
}

bool PadAuditionEngine::restoreSequencerState (const std::string& text)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (text.empty())
    {
        resetSequencerState();
        return true;
    }

    // A parse failure gives a void value, which the reader refuses.
    if (const auto document = sequencer::parseJsonObjectOrArray (text))
        return readSequencerState (*document);

    const juce::String jsonText (juce::CharPointer_UTF8 (text.data()),
                                 juce::CharPointer_UTF8 (text.data() + text.size()));
    return readSequencerState (juce::JSON::parse (jsonText));
}

bool PadAuditionEngine::readSequencerState (const juce::var& document)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto state = std::make_unique<ReadSequencerState>();

    if (! readDocument (document, *state))
        return false;

    stop();
    clearPatternPlaybackTarget();
    clearSequencePlaybackTarget();
    resetTimelineAudio();

    // The fresh stores carry their own id counters and revisions; a rebuild
    // follows once the target is chosen, so the listener is not told.
    patternEngine = std::move (state->patterns);
    patternEngine.setListener (this);
    sequenceEngine = std::move (state->sequences);
    arrangement = std::move (state->arrangement);

    const auto& settings = state->transport;
    songName = std::move (state->songName);
    songLoopEnabled = settings.songLoopEnabled;
    songLoopPastEnd = false;
    songLoopRangeCustom = settings.songLoopRangeCustom;
    songLoopStartTick = settings.songLoopStartTick;
    songLoopLengthTicks = settings.songLoopLengthTicks;
    setTimeSignature (state->signatureNumerator, state->signatureDenominator);
    publishLoopState();

    setTempoBpm (settings.bpm);
    locateToTick (settings.playheadTick);

    auto wanted = state->wantedSequenceNumber;

    if (! sequenceEngine.containsSequence (wanted))
        wanted = sequenceEngine.sequenceNumberAt (0);

    activePlaybackPatternId = patternEngine.containsPattern (state->activePatternId) ? state->activePatternId : 0;

    playbackTargetKind = EnginePlaybackTarget::none;
    selectSequencePlaybackTarget (wanted);
    pause();
    return true;
}

} // namespace qo::audio
