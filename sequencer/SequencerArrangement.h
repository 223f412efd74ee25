#pragma once

#include "domain/ThreadContract.h"
#include "sequencer/ArrangementAudioRecords.h"
#include "sequencer/ArrangementMidiRecords.h"
#include "sequencer/ArrangementPadRecords.h"
#include "sequencer/PadPhrase.h"
#include "sequencer/StoreIdentity.h"
#include "sequencer/TickRules.h"

#include <cstdint>
#include <vector>

namespace juce
{
class var;
}

/*
    The song timeline model: pad clips, sequence blocks, the pad lanes and
    local pad phrases behind them, audio assets, audio lanes and clips, MIDI
    clips, the song grid and one id counter per kind of item.

    Message thread only (the thread that built the arrangement; every change
    checks it in debug builds); no locks. Operations that need pattern or sequence
    data take the stores as arguments, the arrangement keeps no reference to
    them. Every operation validates its input and answers bool or an id (0 is
    none); a refusal changes nothing except where noted that an id taken before
    the refusal stays used. Every change increments `revision`, which callers
    use only as a change stamp (schedule rebuilds, page caches).

    After every edit that says so the lists are back in canonical order
    (`sortItems`), so `padClipAt` and `sequenceBlockAt` walk the timeline from
    left to right. Pointers handed out stay valid only until the next edit.

    For code inside the class: `sortItems` restores the canonical order of every
    list (pad, audio and MIDI alike) and `incrementRevision` is the one way to
    bump the revision.
*/
namespace qo::sequencer
{

class JsonOutput;

class SequencerPatternEngine;
class SequencerSequenceEngine;

/** One item's new place in a batch move (`SequencerArrangement::moveItems`). */
struct ArrangementItemMove
{
    enum class Kind
    {
        padClip,
        sequenceBlock,
        audioClip,
        midiClip
    };

    Kind kind = Kind::padClip;
    std::uint64_t itemId = 0;
    Tick startTick = 0;
    /** Audio clips only: the lane the clip lands on; 0 keeps its lane. */
    std::uint64_t audioLaneId = 0;
};

class SequencerArrangement
{
public:
    SequencerArrangement() = default;

    //==============================================================================
    /** Empties every list and sets the grid to 1/16; the id counters keep their values. */
    void clear();

    int songTimelineGrid() const noexcept;
    /** false outside 0..6; an unchanged value is accepted without a revision change. */
    bool setSongTimelineGrid (int grid);

    std::uint64_t revision() const noexcept;
    /** Renewed whenever the arrangement is made, copied or moved: with `revision`, one content. */
    std::uint64_t identity() const noexcept { return identity_.get(); }

    //==============================================================================
    const PadClip* findPadClip (std::uint64_t clipId) const noexcept;
    const SequenceBlock* findSequenceBlock (std::uint64_t blockId) const noexcept;
    const LocalPadPhrase* findLocalPadPhrase (std::uint64_t localPhraseId) const noexcept;

    int padClipCount() const noexcept;
    /** In canonical order; null outside 0..count-1. */
    const PadClip* padClipAt (int index) const noexcept;
    int sequenceBlockCount() const noexcept;
    const SequenceBlock* sequenceBlockAt (int index) const noexcept;

    /** Events of the phrase a clip plays: its local phrase, or the linked pad phrase of the store. */
    int padClipEventCount (const SequencerPatternEngine& patterns, std::uint64_t clipId) const;
    bool padClipEventAt (const SequencerPatternEngine& patterns, std::uint64_t clipId, int index,
                         PhraseEvent& event) const;

    const std::vector<PadLane>& padLanes() const noexcept { return PadLanes; }
    const std::vector<PadClip>& padClips() const noexcept { return PadClips; }
    const std::vector<SequenceBlock>& sequenceBlocks() const noexcept { return SequenceBlocks; }
    const std::vector<LocalPadPhrase>& localPadPhrases() const noexcept { return LocalPadPhrases; }

    //==============================================================================
    /** Lays a sequence onto the timeline as a block of local clips; the new blockId or 0. */
    std::uint64_t placeSequence (const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences,
                                 int sequenceNumber, Tick startTick);

    /** One free linked clip per playing phrase of the pattern; the first new clipId or 0. */
    std::uint64_t placePattern (const SequencerPatternEngine& patterns, std::uint64_t patternId, Tick startTick,
                                Tick lengthTicks);

    bool movePadClip (std::uint64_t clipId, Tick startTick);
    /** Moves the block and every clip it lists by the same distance. */
    bool moveSequenceBlock (std::uint64_t blockId, Tick startTick);
    /**
        Many moves as one edit, in the order given: each is checked and applied as its single
        form would (`movePadClip`, `moveSequenceBlock`, `moveAudioClipToLane`, `moveMidiClip`),
        a refused one changes nothing, items are found by a lookup built once, and the lists
        are sorted once at the end (a single move sorts every list, so a loop of them over a
        big selection costs a sort per item). Lanes meant to go once empty go after the last
        move, so clips may trade lanes. The number of moves applied; one revision when any.
    */
    int moveItems (const std::vector<ArrangementItemMove>& moves);

    /**
        Sets a clip's window. The content window is given in timeline ticks:
        where content position 0 and the content end lie on the timeline.
    */
    bool setPadClipBounds (std::uint64_t clipId, Tick startTick, Tick endTick, Tick contentStartTick,
                           Tick contentEndTick);
    /** The block's own bounds only; its clips stay where they are. */
    bool setSequenceBlockBounds (std::uint64_t blockId, Tick startTick, Tick endTick);

    /** A free copy; a local copy shares its phrase until `ensureOwnLocalPhrase`. New clipId or 0. */
    std::uint64_t duplicatePadClip (std::uint64_t clipId, Tick startTick);
    /** The new block's id is taken even when a later check refuses. */
    bool duplicateSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId, Tick startTick,
                                 std::uint64_t& newBlockId);

    /** A block left without clips stays. */
    bool removePadClip (std::uint64_t clipId);
    bool removePadClipAndEmptyBlocks (std::uint64_t clipId);
    bool removeSequenceBlock (std::uint64_t blockId);
    /** blockId 0 addresses free clips. */
    bool removePatternPlacement (std::uint64_t blockId, std::uint64_t patternId, Tick startTick);
    /** Call before a pattern is deleted; local clips that came from it stay. */
    bool removeLinkedClipsOfPattern (std::uint64_t patternId);

    bool validatePadClip (const SequencerPatternEngine& patterns, const PadClip& clip) const;
    bool validateSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId) const;

    //==============================================================================
    /** Splits a clip at a timeline tick; a linked clip's new clipId stays used even when refused. */
    bool splitPadClip (const SequencerPatternEngine& patterns, std::uint64_t clipId, Tick splitTick,
                       std::uint64_t& newClipId);
    /**
        Splits a block; the right half is detached from its sequence. Answers
        true with the new id even when the new half held no clip and was removed.
    */
    bool splitSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId, Tick splitTick,
                             std::uint64_t& newBlockId);
    /** Gives a clip a local phrase no other clip plays, turning a linked clip local. */
    bool ensureOwnLocalPhrase (const SequencerPatternEngine& patterns, std::uint64_t clipId);
    /**
        Brings the blocks of placed sequences back in line with the stores after
        a sequencer edit; events that did not change keep their ids. True when
        anything changed.
    */
    bool refreshSequenceBlocks (const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences);

    //==============================================================================
    // Audio assets: the files the song's audio clips play. The caller picks the ids.

    /** False for id 0, no frames, a rate that is not finite and > 0, channels outside 1..8 or a taken id. */
    bool addAudioAsset (const ArrangementAudioAsset& asset);
    bool getAudioAsset (std::uint64_t audioAssetId, ArrangementAudioAsset& asset) const;
    int audioAssetCount() const noexcept;
    /** In the order of creation; null outside 0..count-1. */
    const ArrangementAudioAsset* audioAssetAt (int index) const noexcept;
    /** False while any audio clip plays the asset. */
    bool removeAudioAssetIfUnused (std::uint64_t audioAssetId);

    // Audio lanes: the lane of an audio track is the one whose outputRouteId is the track's id.

    /** Always succeeds; the new audioLaneId. */
    std::uint64_t addAudioLane (std::uint64_t outputRouteId, bool autoRemoveWhenEmpty);
    /** A lane with clips goes only when forced, and its clips go with it. */
    bool removeAudioLane (std::uint64_t audioLaneId, bool force);
    const AudioLane* findAudioLane (std::uint64_t audioLaneId) const noexcept;
    int audioLaneCount() const noexcept;
    const AudioLane* audioLaneAt (int index) const noexcept;
    /** Ids listed by the lane; 0 for an absent lane. */
    int audioLaneClipCount (std::uint64_t audioLaneId) const noexcept;
    /** Null for an absent lane, an index out of range or an id naming no clip. */
    const AudioClip* audioLaneClipAt (std::uint64_t audioLaneId, int index) const noexcept;

    // Audio clips. Every operation answers false or 0 for an id naming no clip.

    /** Takes its id before validating, so a refused clip still uses one up. */
    std::uint64_t addAudioClip (std::uint64_t audioLaneId, std::uint64_t audioAssetId, Tick startTick, Tick lengthTicks,
                                std::int64_t sourceStartSample, std::int64_t sourceLengthSamples);
    /** Copies every field onto the given lane and start; an invalid copy still uses up its id. */
    std::uint64_t duplicateAudioClip (std::uint64_t audioClipId, std::uint64_t audioLaneId, Tick startTick);
    const AudioClip* findAudioClip (std::uint64_t audioClipId) const noexcept;
    int audioClipCount() const noexcept;
    /** In canonical order (start, id); null outside 0..count-1. */
    const AudioClip* audioClipAt (int index) const noexcept;
    /** Also removes lanes that are meant to go once empty. */
    bool removeAudioClip (std::uint64_t audioClipId);
    /** Overlaps are allowed; an unchanged start still counts as a change. */
    bool moveAudioClip (std::uint64_t audioClipId, Tick startTick);
    bool moveAudioClipToLane (std::uint64_t audioClipId, std::uint64_t audioLaneId, Tick startTick);
    /** The sample range stays, so the clip is stretched or squeezed; fades are shortened to fit. */
    bool setAudioClipLength (std::uint64_t audioClipId, Tick lengthTicks);
    /**
        Resizes a clip while keeping its sound in place: the caller states that
        timeline ticks referenceStart..referenceEnd show sample frames
        referenceStartSample..referenceEndSample (usually the clip's bounds when
        a drag began), and the new sample range follows from the new ticks.
    */
    bool setAudioClipBounds (std::uint64_t audioClipId, Tick startTick, Tick endTick, Tick referenceStartTick,
                             Tick referenceEndTick, std::int64_t referenceStartSample, std::int64_t referenceEndSample);
    /** Puts another asset and range in place (a stretched rendering, say); the old asset stays. */
    bool replaceAudioClipSource (std::uint64_t audioClipId, std::uint64_t audioAssetId, Tick startTick,
                                 Tick lengthTicks, std::int64_t sourceStartSample, std::int64_t sourceLengthSamples);
    bool setAudioClipFades (std::uint64_t audioClipId, Tick fadeInTicks, Tick fadeOutTicks);
    /** -96..24 dB; an unchanged value still counts as a change. */
    bool setAudioClipGainDb (std::uint64_t audioClipId, float gainDb);
    /** The flag setters answer false when the flag already has the value. */
    bool setAudioClipReverse (std::uint64_t audioClipId, bool reverse);
    bool setAudioClipHoldTempo (std::uint64_t audioClipId, bool holdTempo);
    bool setAudioClipMuted (std::uint64_t audioClipId, bool muted);
    /** The caller computes the sample that matches the split tick. */
    bool splitAudioClip (std::uint64_t audioClipId, Tick splitTick, std::int64_t splitSample,
                         std::uint64_t& newAudioClipId);
    /**
        Cuts ticks startTick..endTick, which must show samples startSample..endSample,
        out of a clip: the whole clip, its head, its tail, or its middle (which
        leaves two clips; newAudioClipId names the right one). On a reversed clip
        the ticks' samples are mirrored: its head plays the source's tail.
    */
    bool removeAudioClipRegion (std::uint64_t audioClipId, Tick startTick, Tick endTick, std::int64_t startSample,
                                std::int64_t endSample, std::uint64_t& newAudioClipId);

    /** Lane and asset exist, ranges and values hold; other clips are not looked at. */
    bool validateAudioClip (const AudioClip& clip) const noexcept;

    const std::vector<ArrangementAudioAsset>& audioAssets() const noexcept { return AudioAssets; }
    const std::vector<AudioLane>& audioLanes() const noexcept { return AudioLanes; }
    const std::vector<AudioClip>& audioClips() const noexcept { return AudioClips; }

    // MIDI clips of instrument tracks. Note positions are content positions,
    // except for addMidiNote, which takes a timeline tick.

    /** Takes its id before checking; an empty clip whose content is its window. */
    std::uint64_t addMidiClip (std::uint64_t audioTrackId, Tick startTick, Tick lengthTicks);
    const MidiClip* findMidiClip (std::uint64_t midiClipId) const noexcept;
    int midiClipCount() const noexcept;
    /** In canonical order (start, id); null outside 0..count-1. */
    const MidiClip* midiClipAt (int index) const noexcept;
    bool removeMidiClip (std::uint64_t midiClipId);
    bool removeMidiClipsForAudioTrack (std::uint64_t audioTrackId);
    /** The content moves with the clip. */
    bool moveMidiClip (std::uint64_t midiClipId, Tick startTick);
    bool setMidiClipMuted (std::uint64_t midiClipId, bool muted);
    /** The content becomes just long enough for the new window and the notes. */
    bool setMidiClipLength (std::uint64_t midiClipId, Tick lengthTicks);
    /**
        Sets the window; contentOriginTick and contentEndTick say where content
        position 0 and the content end lie on the timeline. Dragging an edge
        outwards past the content extends the content (notes keep their
        timeline positions); dragging inwards only moves the window.
    */
    bool setMidiClipBounds (std::uint64_t midiClipId, Tick startTick, Tick endTick, Tick contentOriginTick,
                            Tick contentEndTick);
    /** Both halves keep the whole note list, the right one under new note ids. */
    bool splitMidiClip (std::uint64_t midiClipId, Tick splitTick, std::uint64_t& newMidiClipId);
    /** Every note gets a new id; ids taken stay used when the copy is refused. */
    std::uint64_t duplicateMidiClip (std::uint64_t midiClipId, Tick startTick);
    std::uint64_t duplicateMidiClipToTrack (std::uint64_t midiClipId, std::uint64_t audioTrackId, Tick startTick);

    /** The clip grows (to the left too) to hold the note, which is never refused for lying outside. */
    std::uint64_t addMidiNote (std::uint64_t midiClipId, Tick timelineStartTick, Tick lengthTicks, int key,
                               int velocity);
    bool removeMidiNote (std::uint64_t midiClipId, std::uint64_t noteId);
    /** The content grows to hold the note; the window does not move. */
    bool setMidiNotePosition (std::uint64_t midiClipId, std::uint64_t noteId, Tick contentStartTick, int key);
    bool setMidiNoteTiming (std::uint64_t midiClipId, std::uint64_t noteId, Tick contentStartTick, Tick lengthTicks);
    bool setMidiNoteVelocity (std::uint64_t midiClipId, std::uint64_t noteId, int velocity);

    bool validateMidiClip (const MidiClip& clip) const noexcept;

    const std::vector<MidiClip>& midiClips() const noexcept { return MidiClips; }

    //==============================================================================
    // Stored state ("Arrangement" section of the sequencer state)

    /** The grid, every list in list order and the nine id counters, unfiltered. */
    juce::var writeJson() const;
    /** The same section written into `out` (the tree above, or its text without a tree). */
    void writeJson (JsonOutput& out) const;

    /**
        Replaces every list, the grid and the nine id counters with the
        section's: invalid entries are skipped, membership lists rebuilt from
        the clips, empty and unreferenced items removed, everything put into
        canonical order, and each counter raised above the largest id of its
        kind that was read. False, with the arrangement untouched, when the
        value is not an object; otherwise one change.
    */
    bool readJson (const juce::var& section);

private:
    ArrangementAudioAsset* audioAssetById (std::uint64_t audioAssetId) noexcept;
    AudioLane* audioLaneById (std::uint64_t audioLaneId) noexcept;
    AudioClip* audioClipById (std::uint64_t audioClipId) noexcept;
    MidiClip* midiClipById (std::uint64_t midiClipId) noexcept;

    /** Adds a clip that has passed `validateAudioClip` to the clip list and its lane; sorts, one rev. */
    std::uint64_t appendAudioClip (const AudioClip& clip);
    /**
        Puts an edited copy of the clip in its place once its fades fit its
        length: false, and nothing changed, when the copy is not valid;
        otherwise sorts, one rev.
    */
    bool commitAudioClipEdit (AudioClip& clip, AudioClip changed);
    static void normalizeAudioClipFades (AudioClip& clip) noexcept;
    /** Takes the clip out of its lane's list and the clip list; no clean-up, sort or rev. */
    void eraseAudioClip (std::uint64_t audioClipId);
    void addClipIdToAudioLane (std::uint64_t audioLaneId, std::uint64_t audioClipId);
    void removeClipIdFromAudioLane (std::uint64_t audioLaneId, std::uint64_t audioClipId);
    /** Also run after reading a stored arrangement. */
    void removeEmptyAutoRemoveAudioLanes();
    /** Appends a copy of the clip with a new clip id and new note ids. */
    std::uint64_t appendMidiClipCopy (const MidiClip& source, std::uint64_t audioTrackId, Tick startTick);

private:
    friend struct SequencerArrangementTestAccess;

    /** Sets one flag of an audio clip; false (and no revision) when it already has the value. */
    bool setAudioClipFlag (std::uint64_t audioClipId, bool AudioClip::*flag, bool value);
    PadClip* padClipById (std::uint64_t clipId) noexcept;
    SequenceBlock* sequenceBlockById (std::uint64_t blockId) noexcept;
    LocalPadPhrase* localPadPhraseById (std::uint64_t localPhraseId) noexcept;

    /** Restores the canonical order of every list; see the class comment. */
    void sortItems();
    void incrementRevision() noexcept;

    /** A copy of a pad phrase owned by the timeline; 0 when the phrase cannot play. No sort, no rev. */
    std::uint64_t createLocalPhraseFromPadPhrase (const PadPhrase& phrase, std::uint64_t originPatternId,
                                                  Tick coordinateLengthTicks);
    void attachPadClipToLane (std::uint64_t clipId, int globalPadIndex);
    void addClipIdToSequenceBlock (std::uint64_t blockId, std::uint64_t clipId);
    /**
        After reading: every lane and block lists its clips again, in clip list order and each
        once; pads without a lane get one. No clean-up, sort or rev.
    */
    void rebuildPadMembershipLists();
    void removeClipIdFromSequenceBlock (std::uint64_t blockId, std::uint64_t clipId);
    /** Takes the clip out of its lane, its block and the clip list; no clean-up, sort or rev. */
    void erasePadClip (std::uint64_t clipId);
    void removeEmptyPadLanes();
    /** Also removes empty pad lanes. */
    void removeEmptySequenceBlocks();
    void pruneUnusedLocalPhrases();

    bool splitLocalPadClip (std::uint64_t clipId, Tick splitTick, std::uint64_t& newClipId);
    /** Rewrites a local phrase from a pad phrase, keeping the ids of events equal in value. */
    bool resyncLocalPhrase (LocalPadPhrase& local, const PadPhrase& phrase, std::uint64_t originPatternId,
                            Tick coordinateLengthTicks);
    /**
        Before a refresh rewrites the phrase of a block's clip, the other clips
        playing it (a split-off or duplicated half) move to an unchanged copy.
    */
    bool detachOtherUsersBeforeResync (std::uint64_t clipId, const PadPhrase& phrase, std::uint64_t originPatternId,
                                       Tick coordinateLengthTicks);

    // Every change checks it is made on the thread that built the arrangement.
    domain::OwnerThread ownerThread;
    std::vector<PadLane> PadLanes;
    std::vector<PadClip> PadClips;
    std::vector<SequenceBlock> SequenceBlocks;
    std::vector<LocalPadPhrase> LocalPadPhrases;
    std::vector<ArrangementAudioAsset> AudioAssets;
    std::vector<AudioLane> AudioLanes;
    std::vector<AudioClip> AudioClips;
    std::vector<MidiClip> MidiClips;
    std::uint32_t SongTimelineGrid = static_cast<std::uint32_t> (defaultSongGrid);
    std::uint64_t nextPadLaneId = 1;
    std::uint64_t nextPadClipId = 1;
    std::uint64_t nextSequenceBlockId = 1;
    std::uint64_t nextLocalPhraseId = 1;
    std::uint64_t nextLocalEventId = 1;
    std::uint64_t nextAudioLaneId = 1;
    std::uint64_t nextAudioClipId = 1;
    std::uint64_t nextMidiClipId = 1;
    std::uint64_t nextMidiNoteId = 1;
    std::uint64_t revisionNumber = 0;
    StoreIdentity identity_;
};

} // namespace qo::sequencer
