#pragma once

#include "domain/InsertEffectState.h"
#include "domain/Project.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/*
    The checks every loaded package passes, and every package a save has just
    written: ids, names, tempo, mix ranges, insert chains, the project-wide
    limit of active inserts, pad slots and the pads' sample sources with their
    asset files.

    Findings are data: errors fail the load, the one kind of warning (a
    missing asset file) is passed on to the caller. Validation never stops at
    the first finding and never throws. Any thread; touches only the project
    it is given and, for asset look-ups, the package folder.
*/
namespace qo::project
{

/** One finding, with the sentence shown to the user. */
struct ProjectValidationProblem
{
    std::string text;
    /** True only for "Referenced audio sample asset is missing from the project package.". */
    bool isWarning = false;

    bool operator== (const ProjectValidationProblem&) const = default;
};

/** The one warning text. */
inline constexpr const char* missingAssetWarningText =
    "Referenced audio sample asset is missing from the project package.";

/**
    Every finding in the order the checks run: project identity, tempo, master mix, the bus
    chains, the active insert limit, each audio track, each group with its pads and their
    sample sources, then the song's audio assets. `packageDirectory` is used only to look for
    asset files and must hold them inside itself; an empty folder skips those look-ups.
*/
std::vector<ProjectValidationProblem> validateProject (const domain::Project& project,
                                                       const juce::File& packageDirectory);

/** `validateProject` with the project's sequencer state already read from its text (what
    `juce::JSON` reads from `project.sequencerStateJson()`), so it is not read again. */
std::vector<ProjectValidationProblem>
validateProject (const domain::Project& project, const juce::File& packageDirectory, const juce::var& sequencerState);

/** `validateProject` given only the part of the sequencer state it reads: the "AudioAssets" of
    its "Arrangement" as read (void when there is none). */
std::vector<ProjectValidationProblem> validateProjectWithSongAudioAssets (const domain::Project& project,
                                                                          const juce::File& packageDirectory,
                                                                          const juce::var& songAudioAssets);

/** Appends the findings of one insert chain; `label` names its owner in the texts ("Send A",
    "Send B", "Master", "Audio Track", "Group" or "Pad Track"). */
void validateInsertChainEntries (const domain::InsertChain& chain, const std::string& label,
                                 std::vector<ProjectValidationProblem>& findings);

} // namespace qo::project
