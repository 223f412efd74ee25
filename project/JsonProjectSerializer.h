#pragma once

#include "domain/AudioTrack.h"
#include "domain/Project.h"
#include "project/CompactJsonText.h"
#include "project/ProjectValueJson.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/*
    The project document "project.json": the whole project (identity, tempo,
    playback target, mixer, insert chains, automation, audio tracks, pad groups
    with their pads and sources, MIDI mappings and the embedded sequencer state)
    as one JSON object written on a single line with its keys in a fixed order.

    Usage:
        qo::project::JsonProjectSerializer serializer;
        const std::string text = serializer.write (project);
        qo::domain::Project loaded = serializer.read (text);   // may throw std::runtime_error

    The serializer holds no state: create it where it is needed and use it on
    any thread; the project being written must not change meanwhile. Reading is
    tolerant (defaults for missing or mistyped keys, legacy keys accepted,
    invalid entries dropped) and fails only for text that is not a JSON object
    or for a format newer than the one written here. Range and consistency
    checks of a loaded project belong to validation after load, not here.
*/
namespace qo::project
{

/** The format version every document is written with. */
inline constexpr int projectFormatMajor = 0;
inline constexpr int projectFormatMinor = 14;

/** The two failure texts of `read`, carried by the std::runtime_error it throws. */
inline constexpr const char* invalidProjectJsonMessage = "Invalid QO Studio project JSON.";
inline constexpr const char* unsupportedProjectFormatMessage = "Unsupported QO Studio project format version.";

/** Turns a project into its stored text and back. */
class ProjectSerializer
{
public:
    virtual ~ProjectSerializer() = default;

    /** The document as UTF-8 text; never fails. */
    virtual std::string write (const domain::Project& project) const = 0;

    /** A new project read from the text; throws std::runtime_error with one of the two
        messages above and never returns a partly read project. */
    virtual domain::Project read (const std::string& text) const = 0;
};

/** The JSON implementation of "project.json". Stateless; any thread. */
class JsonProjectSerializer final : public ProjectSerializer
{
public:
    std::string write (const domain::Project& project) const override;
    domain::Project read (const std::string& text) const override;
};

/** The text `JsonProjectSerializer::write` gives, handed to the sink in pieces as it is written;
    false when the sink refused a piece. */
bool writeProjectJson (const domain::Project& project, const JsonTextSink& sink);

/**
    `writeProjectJson` in one pass: the sequencer state is laid out on one line as it streams
    into the sink, never held whole a second time. `JsonTextWrite::notPlain` when the state is
    not in the plain form the engine writes (a hand-made or foreign text): the sink has taken
    part of the document, and the caller writes it again with `writeProjectJson`.
*/
JsonTextWrite streamProjectJson (const domain::Project& project, const JsonTextSink& sink);

/** A project read from its document, with the embedded sequencer state as read (void when the
    document has none), so a caller that looks into that state need not read its text again. */
struct ReadProjectDocument
{
    domain::Project project;
    juce::var sequencerState;
};

/** `JsonProjectSerializer::read`, keeping the sequencer state read; throws as it does. */
ReadProjectDocument readProjectDocument (const std::string& text);

/** What `readPlainProjectDocument` makes of the sequencer state's text. */
enum class SequencerStateText
{
    /** The project takes the state's text as the document stores it, on one line: the same
        JSON as the multi-line layout `JsonProjectSerializer::read` makes of it, without
        laying it out again (the session restores it into the engine, which writes its own). */
    asStored,
    /** Only checked to read as JSON: the project gets no state text (a save's check, whose
        caller holds the text it wrote). */
    checkedOnly,
};

/** A project read from its document without the sequencer state's tree, with the one part of
    the state that validation looks at. */
struct PlainProjectDocument
{
    domain::Project project;
    /** The "AudioAssets" of the state's "Arrangement", as read; void when there is none. */
    juce::var songAudioAssets;
    bool hasSequencerState = false;
};

/**
    `readProjectDocument` for a document whose sequencer state is in the plain form every save
    writes: the state is checked to read as JSON straight from the text (JUCE's reader reads
    that form exactly as the check does), and only the rest of the document, a small part of a
    song's, is read into a tree. Nothing when the document is not in that form; the caller then
    reads it with `readProjectDocument`. Throws as it does. With `SequencerStateText::asStored`
    a successful read moves the text's buffer into the state's text, leaving `text` empty.
*/
std::optional<PlainProjectDocument> readPlainProjectDocument (std::string& text, SequencerStateText stateText);

/** One audio track object. */
juce::var writeAudioTrack (const domain::AudioTrack& track);
/** Nothing when the value is not an object or its id is not greater than 0. */
std::optional<domain::AudioTrack> readAudioTrack (const juce::var& value);

/** Load-time normalisation: adds groups (with 16 empty pads each, at the lowest free id and
    index) until the project has four. */
void ensureMinimumGroups (domain::Project& project);

/** Load-time normalisation: keeps at most 32 inserts active over the whole project, bypassing
    the later ones in the order send A, send B, master, each group then its pads, audio tracks. */
void limitActiveInserts (domain::Project& project);

} // namespace qo::project
