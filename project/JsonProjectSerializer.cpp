/*
 * Turns a project into its JSON document and a document back into a project. Writing builds a tree
 * in `projectDocument`, where the sequencer state normally stands as finished or deferred text
 * instead of parsed nodes, and the three writers differ in where the text goes and when that state
 * is laid out. Reading parses the text, builds the project in `readProjectObject`, attaches the
 * sequencer state separately and applies the insert allowance last, when every chain is in place.
 * `readPlainProjectDocument` is the shorter way, which cuts the state out of the text before
 * parsing and gives up when it cannot do so with certainty.
 */
#include "project/JsonProjectSerializer.h"

#include "domain/JsonNesting.h"
#include "domain/ProjectFactory.h"
#include "project/CompactJsonText.h"
#include "project/MidiMappingJson.h"
#include "project/MixerChannelJson.h"
#include "project/PadSourceJson.h"
#include "project/PlaybackTargetJson.h"
#include "project/ProjectValueJson.h"
#include "project/Utf8Text.h"
#include "sequencer/JsonDocumentText.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace qo::project
{
namespace
{
    // `ensureMinimumGroups` fills a document with fewer groups up to this count.
    constexpr int minimumGroupCount = 4;
    constexpr std::uint16_t padsPerNewGroup = 16;

    /** The parsed text when it is a JSON object or array; void otherwise. */
    juce::var parseJsonContainer (const std::string& text)
    {
        // The nesting is measured on the raw text before either parser runs, so a text nested past
        // the limit is refused without being parsed.
        if (text.empty() || ! domain::jsonNestsWithinLimit (text))
            return {};
        // The sequencer's parser goes first; JUCE's reader gets only the texts it gives no answer
        // for.
        if (auto parsed = sequencer::parseJsonObjectOrArray (text))
            return *parsed;
        juce::var result;
        if (juce::JSON::parse (toJuceString (text), result).failed())
            return {};
        // A parse that succeeds is not enough: a result of another kind is answered as void too,
        // so callers have a single failure value to test.
        if (isJsonObject (result) || result.isArray())
            return result;
        return {};
    }

    // Keeps the low 16 bits instead of clamping: 65537 becomes 1 and -1 becomes 65535.
    std::uint16_t cutTo16Bits (std::int32_t value) noexcept
    {
        return static_cast<std::uint16_t> (value);
    }

    //==============================================================================
    juce::var writePad (const domain::PadTrack& pad)
    {
        JsonObjectWriter object;
        object.setText ("id", pad.id().text()).setInteger ("index", pad.index()).setText ("name", pad.name());

        // The automatic mode is left out, because `readPad` takes a missing key as automatic.
        if (pad.nameMode() == domain::PadTrackNameMode::custom)
            object.setText ("nameMode", "custom");

        // The route in the pad's mix is overwritten whatever it was. The `var` only refers to its
        // object, so the change made through `getDynamicObject` is part of `mix` when it is set
        // below.
        auto mix = writeMixState (pad.mix().mixState());
        mix.getDynamicObject()->setProperty ("outputRoute", "parentGroup");

        object.set ("source", writePadTrackSource (pad.source())).set ("mix", mix);

        // Only a custom colour is stored; the same holds for groups and audio tracks.
        if (pad.trackColour().custom)
            object.set ("trackColour", writeTrackColour (pad.trackColour()));

        object.set ("insertChain", writeInsertChain (pad.insertChain()));

        if (! pad.automationLanes().empty())
            object.set ("automation", writeAutomationLanes (pad.automationLanes()));

        return object.toVar();
    }

    juce::var writeGroup (const domain::PadGroup& group)
    {
        JsonObjectWriter object;
        object.setInteger ("id", group.id())
            .setInteger ("groupIndex", group.groupIndex())
            .setText ("name", group.name())
            .set ("mix", writeMixState (group.mix()));

        if (group.trackColour().custom)
            object.set ("trackColour", writeTrackColour (group.trackColour()));

        object.set ("insertChain", writeInsertChain (group.insertChain()));

        if (! group.automationLanes().empty())
            object.set ("automation", writeAutomationLanes (group.automationLanes()));

        // The array order matters on reading: a pad stored without an index is numbered by its
        // place among the pads read.
        juce::Array<juce::var> pads;
        for (const auto& pad : group.padTracks())
            pads.add (writePad (pad));
        object.set ("padTracks", pads);

        return object.toVar();
    }

    /** One pad of a group being read; `position` counts the pads already read in it. */
    domain::PadTrack readPad (const juce::var& value, std::uint16_t groupId, std::size_t position)
    {
        // Each line's result is the fallback of the next, so `index` wins over `padIndex`, and
        // both win over the place in the group. The third pad (`position` 2) becomes 3 when it has
        // neither key, and 5 when it has only a `padIndex` of 5.
        auto index = static_cast<std::int32_t> (position + 1);
        index = readIntegerKey (value, "padIndex", index);
        index = readIntegerKey (value, "index", index);
        const auto padIndex = cutTo16Bits (index);

        // A pad without a stored id gets one made from its group and index, so both must be
        // settled before this point.
        const auto idText = readTextKey (value, "id", "");
        auto id =
            idText.empty() ? domain::PadTrackId::fromGroupAndPad (groupId, padIndex) : domain::PadTrackId (idText);

        const auto nameMode = readTextKey (value, "nameMode", "") == "custom" ? domain::PadTrackNameMode::custom
                                                                              : domain::PadTrackNameMode::automatic;

        // A pad always feeds its group: whatever route the document names is not read.
        const auto mix = domain::PadTrackMixState::fromMixState (readMixState (jsonProperty (value, "mix")));

        domain::PadTrack pad (std::move (id), padIndex, readTextKey (value, "name", "EMPTY"), nameMode,
                              readPadTrackSource (value), mix, readInsertChain (jsonProperty (value, "insertChain")),
                              readTrackColour (jsonProperty (value, "trackColour")));

        // The lanes are checked against the pad's chain, so they come after it.
        pad.setAutomationLanes (readAutomationLanes (jsonProperty (value, "automation")));
        return pad;
    }

    domain::PadGroup readGroup (const juce::var& value)
    {
        // Index and id stand in for each other. With only `groupIndex` 3 both become 3, with only
        // `id` 7 both become 7, and with neither both become 1. When both are stored, each keeps
        // its own value.
        const auto storedIndex = readIntegerKey (value, "groupIndex");
        const auto storedId = readIntegerKey (value, "id");
        const auto groupIndex = cutTo16Bits (storedIndex.value_or (storedId.value_or (1)));
        const auto groupId = storedId.has_value() ? cutTo16Bits (*storedId) : groupIndex;

        std::vector<domain::PadTrack> pads;
        // `getArray` gives null for a value that is no array, which leaves the group without pads.
        // Entries that are not objects are skipped and take no number: `pads.size()` counts the
        // pads read, not the entries passed.
        if (const auto* padValues = jsonProperty (value, "padTracks").getArray())
            for (const auto& padValue : *padValues)
                if (isJsonObject (padValue))
                    pads.push_back (readPad (padValue, groupId, pads.size()));

        domain::PadGroup group (groupId, groupIndex, readTextKey (value, "name", "GROUP"), std::move (pads),
                                readMixState (jsonProperty (value, "mix")),
                                readInsertChain (jsonProperty (value, "insertChain")),
                                readTrackColour (jsonProperty (value, "trackColour")));
        group.setAutomationLanes (readAutomationLanes (jsonProperty (value, "automation")));
        return group;
    }

    /** "GROUP A" .. "GROUP Z", then "GROUP 27" and on. */
    std::string newGroupName (std::uint16_t groupIndex)
    {
        if (groupIndex >= 1 && groupIndex <= 26)
            return std::string ("GROUP ") + static_cast<char> ('A' + groupIndex - 1);
        return "GROUP " + std::to_string (groupIndex);
    }

    std::uint16_t smallestFreeNumber (const std::set<std::uint16_t>& used)
    {
        // Counting starts at 1, so 0 is never handed out: with 1, 2 and 4 used the answer is 3.
        // The upper bound ends the search at 65535, where another step would wrap round to 0.
        std::uint16_t number = 1;
        while (used.count (number) != 0 && number < 0xffff)
            ++number;
        return number;
    }

    /** The chain with every active insert past the project's allowance bypassed; `changed`
        tells whether any was. */
    domain::InsertChain limitChain (domain::InsertChain chain, int& activeCount, bool& changed)
    {
        changed = false;
        for (auto& insert : chain)
        {
            // An insert already bypassed uses up none of the allowance.
            if (insert.bypassed)
                continue;

            // `activeCount` belongs to the caller and runs on from chain to chain, so earlier
            // chains, and earlier inserts within a chain, are served first. With one place left, a
            // chain of two active inserts keeps the first and has the second bypassed.
            if (activeCount < domain::maxActiveInsertEffects)
                ++activeCount;
            else
            {
                // The insert stays in the chain at its place; only its bypass flag changes.
                insert.bypassed = true;
                changed = true;
            }
        }
        return chain;
    }

    /** Passes the chain through the allowance and stores it back through `store` when an
        insert had to be bypassed. */
    template <typename Store> void limitChainOf (const domain::InsertChain& chain, int& activeCount, Store&& store)
    {
        bool changed = false;
        // `limitChain` works on its own copy, so `chain` may refer into the very object that
        // `store` changes. Chains that fit the allowance are not stored again.
        auto limited = limitChain (chain, activeCount, changed);
        if (changed)
            store (std::move (limited));
    }
} // namespace

//==============================================================================
namespace
{
    /** How the document holds the sequencer state: re-laid or parsed into the tree now, or
        re-laid while a streamed write reaches it. */
    enum class SequencerStateLayout
    {
        now,
        // Only takes effect for a state that is there and not empty; otherwise `projectDocument`
        // falls through to the ways of `now`.
        whileStreaming,
    };

    juce::var projectDocument (const domain::Project& project, SequencerStateLayout layout = SequencerStateLayout::now)
    {
        JsonObjectWriter document;
        document.setInteger ("formatMajor", projectFormatMajor)
            .setInteger ("formatMinor", projectFormatMinor)
            .setText ("projectId", project.projectId())
            .setText ("projectName", project.projectName())
            .setNumber ("tempo", project.tempo())
            .set ("activePlaybackTarget", writePlaybackTarget (project.activePlaybackTarget()))
            .set ("masterMix", writeMixState (project.masterMix()))
            .set ("sendAInsertChain", writeInsertChain (project.sendAInsertChain()))
            .set ("sendBInsertChain", writeInsertChain (project.sendBInsertChain()))
            .set ("masterInsertChain", writeInsertChain (project.masterInsertChain()));

        if (! project.midiMappings().empty())
            document.set ("midiMappings", writeMidiMappings (project.midiMappings()));

        // Embedded as JSON, not as a string, so the document stays one readable tree. The
        // engine's text is re-laid as it stands; only other texts are parsed.
        const auto& state = project.sharedSequencerStateJson();

        // The streaming way hands over the shared text itself and puts off the check for the plain
        // form until the write gets there. The other two settle the matter now: plain text is
        // re-laid, and anything else is parsed into the tree. A state that is neither an object
        // nor an array, the empty text included, gets no key at all.
        if (layout == SequencerStateLayout::whileStreaming && state != nullptr && ! state->empty())
            document.set ("SequencerState", relaidJsonValue (state));
        else if (auto compact = compactJsonText (project.sequencerStateJson()))
            document.set ("SequencerState", writtenJsonValue (std::move (*compact)));
        else if (auto sequencerState = parseJsonContainer (project.sequencerStateJson()); ! sequencerState.isVoid())
            document.set ("SequencerState", sequencerState);

        // Unlike the optional keys, `audioTracks` and `groups` are written even when they are
        // empty.
        juce::Array<juce::var> tracks;
        for (const auto& track : project.audioTracks())
            tracks.add (writeAudioTrack (track));
        document.set ("audioTracks", tracks);

        juce::Array<juce::var> groups;
        for (const auto& group : project.groups())
            groups.add (writeGroup (group));
        document.set ("groups", groups);

        return document.toVar();
    }
} // namespace

std::string JsonProjectSerializer::write (const domain::Project& project) const
{
    // `true` asks for the one-line layout, here and in the two writers below.
    return toJsonText (projectDocument (project), true);
}

bool writeProjectJson (const domain::Project& project, const JsonTextSink& sink)
{
    // The document is complete, its sequencer state already checked and laid out, before the sink
    // is given its first piece.
    return writeJsonText (projectDocument (project), true, sink);
}

JsonTextWrite streamProjectJson (const domain::Project& project, const JsonTextSink& sink)
{
    // The sequencer state is laid out only during the write, so a state that is not in the plain
    // form is noticed when the sink may already hold the document's start. The caller then has to
    // drop that output and write the whole again, for which `writeProjectJson` lays the state out
    // beforehand.
    return streamJsonText (projectDocument (project, SequencerStateLayout::whileStreaming), true, sink);
}

domain::Project JsonProjectSerializer::read (const std::string& text) const
{
    return readProjectDocument (text).project;
}

namespace
{
    /** The project a parsed document holds, without its sequencer state; throws for a format
        newer than this version's. */
    domain::Project readProjectObject (const juce::var& document)
    {
        // The version is checked before anything else is read. A document without version keys
        // counts as 0.1. A higher major is refused, and so is a higher minor under the same major,
        // while a lower major passes with any minor.
        const auto major = readIntegerKey (document, "formatMajor", 0);
        const auto minor = readIntegerKey (document, "formatMinor", 1);
        if (major > projectFormatMajor || (major == projectFormatMajor && minor > projectFormatMinor))
            throw std::runtime_error (unsupportedProjectFormatMessage);

        const auto playbackTarget = readPlaybackTarget (jsonProperty (document, "activePlaybackTarget"));

        // The version read is not kept: the project is now in the form this version writes.
        domain::Project project (
            readTextKey (document, "projectId", "new-project"), readTextKey (document, "projectName", "NEW PROJECT"),
            readNumberKey (document, "tempo", 120.0),
            {static_cast<std::uint16_t> (projectFormatMajor), static_cast<std::uint16_t> (projectFormatMinor)},
            playbackTarget, readMixState (jsonProperty (document, "masterMix")),
            readInsertChain (jsonProperty (document, "sendAInsertChain")),
            readInsertChain (jsonProperty (document, "sendBInsertChain")),
            readInsertChain (jsonProperty (document, "masterInsertChain")), {}, {});

        project.setMidiMappings (readMidiMappings (jsonProperty (document, "midiMappings")));

        // `readAudioTrack` gives nothing for an entry that is no object or has the id 0; such
        // entries are left out and the others are still read.
        if (const auto* tracks = jsonProperty (document, "audioTracks").getArray())
            for (const auto& trackValue : *tracks)
                if (auto track = readAudioTrack (trackValue))
                    project.addAudioTrack (std::move (*track));

        if (const auto* groups = jsonProperty (document, "groups").getArray())
            for (const auto& groupValue : *groups)
                if (isJsonObject (groupValue))
                    project.addGroup (readGroup (groupValue));

        if (project.groups().empty())
            project = domain::makeNewProjectWithFourGroups();
        else
            ensureMinimumGroups (project);

        // Set once more although the constructor had it: the project may just have been replaced
        // by the factory's, which was made without the document's target.
        project.setActivePlaybackTarget (playbackTarget);
        return project;
    }
} // namespace

ReadProjectDocument readProjectDocument (const std::string& text)
{
    const auto document = parseJsonContainer (text);
    // `parseJsonContainer` gives void for a text it cannot read but lets an array through. Both
    // are refused here, since a project is always an object.
    if (! isJsonObject (document))
        throw std::runtime_error (invalidProjectJsonMessage);

    auto project = readProjectObject (document);
    juce::var sequencerState;

    // A state of another kind, such as null or a string, counts as no state: the project gets no
    // state text and the tree returned stays void.
    if (const auto& stored = jsonProperty (document, "SequencerState"); isJsonObject (stored) || stored.isArray())
    {
        // The state leaves in two forms: this tree goes to the caller, and the indented text below
        // goes into the project.
        sequencerState = stored;

        // Laid out from the document's own text where it is plain (as every save writes it):
        // the same bytes as writing the tree, without walking it.
        auto indented = indentedJsonPropertyText (text, "SequencerState");
        project.setSequencerStateJson (indented.has_value() ? std::move (*indented)
                                                            : toJsonText (sequencerState, false));
    }

    // Comes after the whole project is read, because the allowance is shared by all its chains.
    limitActiveInserts (project);
    return {std::move (project), std::move (sequencerState)};
}

// Gives nothing when the text cannot be taken apart with certainty, and has not touched `text` by
// then, so the caller can pass it on to `readProjectDocument`. A text that is no project object,
// or one of a newer format, throws as it does there. On success with `asStored`, `text` has been
// used up and is left empty whenever the document held a state.
std::optional<PlainProjectDocument> readPlainProjectDocument (std::string& text, SequencerStateText stateText)
{
    // The search wants the offset of the object itself, so leading whitespace is stepped over
    // first.
    sequencer::JsonTextCursor cursor (text);
    cursor.skipWhitespace();
    const auto found = findJsonProperty (text, cursor.position, "SequencerState");

    // Unsure is not the same as absent: without the key, the whole text is parsed below and the
    // project simply has no sequencer state.
    if (found.result == JsonPropertySearch::unsure)
        return std::nullopt;

    juce::var songAudioAssets;
    std::optional<std::string> rest;

    if (found.result == JsonPropertySearch::found)
    {
        // Only an object or array in the plain form, which JUCE's reader reads exactly as the
        // re-layer does, is taken apart from the tree: anything else goes the parsing way.
        // The one part of the state validation reads is found in the same pass.
        static const std::vector<std::string_view> songAudioAssetsPath{"Arrangement", "AudioAssets"};
        std::optional<JsonTextRange> assets;

        if (! isPlainJsonTextAt (text, found.range, songAudioAssetsPath, assets))
            return std::nullopt;

        // Only this slice is copied and parsed; the rest of the state never becomes a tree.
        if (assets.has_value())
            songAudioAssets = parseJsonContainer (text.substr (assets->begin, assets->end - assets->begin));

        // The rest of the document, with null in the state's place, is read into the tree.
        rest.emplace();
        // The 4 is the length of `null`: a document of 1000 bytes with a state of 800 needs 204.
        rest->reserve (text.size() - (found.range.end - found.range.begin) + 4);
        // Something has to stand where the state was, as its name and colon remain and would not
        // parse without a value. `readProjectObject` does not look at this key.
        rest->append (text, 0, found.range.begin).append ("null").append (text, found.range.end);
    }

    // Without a state there was nothing to cut out, and the text is parsed as it stands.
    const auto document = parseJsonContainer (rest.has_value() ? *rest : text);
    if (! isJsonObject (document))
        throw std::runtime_error (invalidProjectJsonMessage);

    PlainProjectDocument read{readProjectObject (document), std::move (songAudioAssets),
                              found.result == JsonPropertySearch::found};

    // With any other `stateText`, the project is left without the state's text, while
    // `hasSequencerState` still tells that the document holds one.
    if (stateText == SequencerStateText::asStored && read.hasSequencerState)
    {
        // The document's own buffer becomes the state's text: most of a song's document, it is
        // neither copied nor allocated a second time.
        text.erase (found.range.end);
        // The tail had to go first: cutting the front moves everything down, and `end` would no
        // longer mark the state's end. For a state from 100 to 900 in 1000 bytes, the two cuts
        // leave 900 and then 800 bytes.
        text.erase (0, found.range.begin);
        read.project.setSequencerStateJson (std::move (text));
        // A string that was moved from holds an unspecified value; clearing it gives the caller a
        // definite empty one.
        text.clear();
    }

    limitActiveInserts (read.project);
    return read;
}

//==============================================================================
juce::var writeAudioTrack (const domain::AudioTrack& track)
{
    JsonObjectWriter object;
    object.setIdentifier ("id", track.id())
        .setText ("name", track.name())
        .setText ("kind", track.isInstrument() ? "instrument" : "audio")
        .setText ("channelMode", track.channelMode() == domain::AudioTrackChannelMode::mono ? "mono" : "stereo")
        .set ("mix", writeMixState (track.mix()));

    if (track.trackColour().custom)
        object.set ("trackColour", writeTrackColour (track.trackColour()));

    object.set ("insertChain", writeInsertChain (track.insertChain()));

    // The source is stored only for an instrument track that has one; on reading, a missing key
    // gives the empty text again.
    if (track.isInstrument() && ! track.instrumentMidiInputSourceId().empty())
        object.setText ("instrumentMidiInputSourceId", track.instrumentMidiInputSourceId());

    // Written whenever the track has a plugin, but `readAudioTrack` takes it up only for
    // instrument tracks.
    if (const auto plugin = track.instrumentPlugin())
        object.set ("instrumentPlugin", writeExternalPluginState (*plugin));

    if (! track.automationLanes().empty())
        object.set ("automation", writeAutomationLanes (track.automationLanes()));

    return object.toVar();
}

std::optional<domain::AudioTrack> readAudioTrack (const juce::var& value)
{
    if (! isJsonObject (value))
        return std::nullopt;

    const auto id = readIdentifierKey (value, "id");
    // No track is made with the id 0, so such an entry is dropped here, before anything else in it
    // is read.
    if (id == 0)
        return std::nullopt;

    // Case and surrounding blanks do not matter in these two keys. Any other word, or none, makes
    // the track an audio track and its channels stereo.
    const bool instrument = trimmedLowerCase (readTextKey (value, "kind", "")) == "instrument";
    const auto channelMode = trimmedLowerCase (readTextKey (value, "channelMode", "")) == "mono"
                                 ? domain::AudioTrackChannelMode::mono
                                 : domain::AudioTrackChannelMode::stereo;

    auto name = readTextKey (value, "name", "");
    if (name.empty())
        name = "AUDIO " + std::to_string (id);
    // `rfind` from position 0 tests for the prefix only. An instrument with id 7 and no name is
    // first called "AUDIO 7" and here becomes "INSTRUMENT 7"; a stored name with that prefix is
    // replaced in the same way.
    if (instrument && name.rfind ("AUDIO ", 0) == 0)
        name = "INSTRUMENT " + std::to_string (id);

    std::optional<domain::ExternalPluginInsertState> plugin;
    // A plugin state that is not valid leaves the instrument track without a plugin; the track
    // itself is kept.
    if (instrument)
        if (auto state = readExternalPluginState (jsonProperty (value, "instrumentPlugin")); state.isValid())
            plugin = std::move (state);

    domain::AudioTrack track (id, std::move (name), readMixState (jsonProperty (value, "mix")),
                              readInsertChain (jsonProperty (value, "insertChain")),
                              readTrackColour (jsonProperty (value, "trackColour")), channelMode,
                              instrument ? domain::AudioTrackKind::instrument : domain::AudioTrackKind::audio,
                              std::move (plugin), readTextKey (value, "instrumentMidiInputSourceId", ""));
    track.setAutomationLanes (readAutomationLanes (jsonProperty (value, "automation")));
    return track;
}

void ensureMinimumGroups (domain::Project& project)
{
    // Ids and indexes are collected apart because a stored group may have an id that differs from
    // its index.
    std::set<std::uint16_t> ids;
    std::set<std::uint16_t> indexes;
    for (const auto& group : project.groups())
    {
        ids.insert (group.id());
        indexes.insert (group.groupIndex());
    }

    while (project.groups().size() < static_cast<std::size_t> (minimumGroupCount))
    {
        // Each number fills the lowest gap in its own set. With groups of id 5, index 1 and id 1,
        // index 2, the first new group gets id 2 and index 3 and is called "GROUP C"; the next
        // gets id 3 and index 4.
        const auto id = smallestFreeNumber (ids);
        const auto index = smallestFreeNumber (indexes);

        std::vector<domain::PadTrack> pads;
        pads.reserve (padsPerNewGroup);
        for (std::uint16_t pad = 1; pad <= padsPerNewGroup; ++pad)
            pads.push_back (domain::makeEmptyPadTrack (domain::PadTrackId::fromGroupAndPad (id, pad), pad, "EMPTY"));

        project.addGroup ({id, index, newGroupName (index), std::move (pads), domain::MixState{}, domain::InsertChain{},
                           domain::TrackColour{}});
        // Recorded at once, so that the next round does not choose the same numbers again.
        ids.insert (id);
        indexes.insert (index);
    }
}

// One count runs through all chains, so the order of the calls is the order of precedence: send A,
// send B, master, then each group followed by its pads, and the audio tracks last. When the
// allowance runs out, whatever comes later is bypassed, so moving a call changes which effects of
// a loaded project stay active.
void limitActiveInserts (domain::Project& project)
{
    int activeCount = 0;

    limitChainOf (project.sendAInsertChain(), activeCount,
                  [&] (domain::InsertChain chain) { project.setSendAInsertChain (std::move (chain)); });
    limitChainOf (project.sendBInsertChain(), activeCount,
                  [&] (domain::InsertChain chain) { project.setSendBInsertChain (std::move (chain)); });
    limitChainOf (project.masterInsertChain(), activeCount,
                  [&] (domain::InsertChain chain) { project.setMasterInsertChain (std::move (chain)); });

    for (auto& group : project.groups())
    {
        limitChainOf (group.insertChain(), activeCount,
                      [&] (domain::InsertChain chain) { group.setInsertChain (std::move (chain)); });

        // The pads follow their own group directly, so they are served before the next group's
        // chain.
        for (auto& pad : group.padTracks())
            limitChainOf (pad.insertChain(), activeCount,
                          [&] (domain::InsertChain chain) { pad.setInsertChain (std::move (chain)); });
    }

    for (auto& track : project.audioTracks())
        limitChainOf (track.insertChain(), activeCount,
                      [&] (domain::InsertChain chain) { track.setInsertChain (std::move (chain)); });
}

} // namespace qo::project
