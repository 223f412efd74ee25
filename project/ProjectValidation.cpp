/*
 * Walks a project from its identity down to its pads and appends a finding for each broken rule.
 * The `validateProject` overloads only dig the song's audio assets out of the sequencer state and
 * hand them to `validateProjectWithSongAudioAssets`, where the checks run. One findings vector
 * passes by reference through the helpers, so the order of the calls is the order of the report.
 * Sets of ids already seen, scoped to the project, a group or one chain, detect duplicates. Asset
 * paths must pass a text rule before they are looked up on disk.
 */
#include "project/ProjectValidation.h"

#include "project/PackageDirectoryOperations.h"
#include "project/ProjectAssetRoots.h"
#include "project/Utf8Text.h"
#include "sequencer/JsonDocumentText.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    using Findings = std::vector<ProjectValidationProblem>;

    constexpr const char* assetOutsidePackageText = "Audio sample asset must not lead outside the project package.";

    // The `false` marks the finding as an error; the missing-asset warning is pushed directly with
    // `true` instead.
    void addError (Findings& findings, std::string text)
    {
        findings.push_back ({std::move (text), false});
    }

    /** What a stored asset path finds in the package: nothing to report, a missing file, or a
        file that a link places outside the package. */
    enum class AssetFileState
    {
        present,
        missing,
        outsidePackage,
    };

    /**
        The state of the file at a stored path when no name below the package on the way to it is
        a link (the usual case, told by one lstat per name): such a file lies inside the package.
        Nothing when a link, or a name that is not a plain one, needs the links resolved.
    */
    std::optional<AssetFileState> lookUpWithoutLinks (const juce::File& packageDirectory, std::string_view path)
    {
        // Grows by one name per round. For "assets/kick.wav" the loop looks at <package>/assets,
        // then at <package>/assets/kick.wav. Links above the package folder do not matter here,
        // since only the part below it is walked.
        auto walked = packageDirectory.getFullPathName().toStdString();
        std::size_t start = 0;

        for (;;)
        {
            const auto slash = path.find ('/', start);
            const auto name =
                path.substr (start, slash == std::string_view::npos ? path.size() - start : slash - start);

            // "." and ".." need the path resolved (stored paths never hold "..").
            if (name.empty() || name == "." || name == "..")
                return std::nullopt;

            walked.append ("/").append (name);
            struct stat info = {};

            // lstat reports on a link itself, not on what it points to, so a dangling link is not
            // mistaken for a missing file. Errors other than ENOENT, such as a refused permission,
            // settle nothing here and go to the slower look-up.
            if (::lstat (walked.c_str(), &info) != 0)
                return errno == ENOENT ? std::optional (AssetFileState::missing) : std::nullopt;

            if (S_ISLNK (info.st_mode))
                return std::nullopt;

            // The last name was reached through real folders only, so whatever stands there lies
            // inside the package. A folder at this place counts as present too.
            if (slash == std::string_view::npos)
                return AssetFileState::present;

            // A plain file in the middle of the path cannot be walked through; the slower look-up
            // decides what to report.
            if (! S_ISDIR (info.st_mode))
                return std::nullopt;

            start = slash + 1;
        }
    }

    // Takes the answer of the link-free walk when there is one, otherwise lets JUCE resolve the
    // path and compares the result with the package folder.
    AssetFileState lookUpAssetFile (const juce::File& packageDirectory, std::string_view path)
    {
        // Every pad's sample is looked up on every load and save: resolving the links of the
        // whole path, twice, was most of the time validation took.
        if (const auto state = lookUpWithoutLinks (packageDirectory, path))
            return *state;

        const auto file = packageDirectory.getChildFile (toJuceString (path));

        // `exists` follows links, so a link whose target is gone lands here. If that target would
        // lie outside the package, it is still an error and not merely the missing-file warning.
        if (! file.exists())
            return file.isSymbolicLink() && ! isWithinDirectory (file, packageDirectory)
                       ? AssetFileState::outsidePackage
                       : AssetFileState::missing;

        return isWithinDirectory (file, packageDirectory) ? AssetFileState::present : AssetFileState::outsidePackage;
    }

    void validateSampleSource (const domain::AudioSampleSource& sample, const juce::File& packageDirectory,
                               Findings& findings)
    {
        if (sample.asset.assetId.empty())
            addError (findings, "Audio sample source asset id must not be empty.");

        const auto& path = sample.asset.packageRelativeAssetPath;

        // The text rule comes first, so a path it refuses never reaches the file system and yields
        // one finding, not two.
        if (! isAcceptableStoredAssetPath (path))
        {
            addError (findings, "Audio sample source asset path must be package-relative under assets/.");
        }
        else if (packageDirectory.getFullPathName().isNotEmpty())
        {
            // A missing file is only a warning, so the project can still open without that sample;
            // a file outside the package is an error.
            switch (lookUpAssetFile (packageDirectory, path))
            {
            case AssetFileState::present:
                break;
            case AssetFileState::missing:
                findings.push_back ({missingAssetWarningText, true});
                break;
            case AssetFileState::outsidePackage:
                addError (findings, assetOutsidePackageText);
                break;
            }
        }

        // Zero passes for both values; only negative ones are reported.
        if (sample.metadata.sampleRate < 0.0 || sample.metadata.lengthInSamples < 0)
            addError (findings, "Audio sample metadata must not contain negative values.");

        if (! sample.playback.isValid())
            addError (findings, "Audio sample playback settings are invalid.");
    }

    // `seenPadIds` belongs to the caller and spans all groups, while the slots start afresh for
    // each group: two groups may both use slot 1, but no two pads may share an id.
    void validatePads (const domain::PadGroup& group, std::set<std::string>& seenPadIds,
                       const juce::File& packageDirectory, Findings& findings)
    {
        std::set<std::uint16_t> seenSlots;

        for (const auto& pad : group.padTracks())
        {
            const auto id = pad.id().text();

            if (id.empty())
                addError (findings, "Pad Track id must not be empty.");

            if (! seenPadIds.insert (id).second)
                addError (findings, "Pad Track id must be globally unique.");

            const auto slot = pad.indexInGroup();

            if (slot == 0 || slot > 16)
                addError (findings, "Pad Track slot index must be 1 through 16.");

            // Slots out of range enter the set as well. Two pads in slot 0 therefore give three
            // findings: two for the range and one for the duplicate.
            if (! seenSlots.insert (slot).second)
                addError (findings, "Pad Track slot index must be unique inside its Group.");

            if (! pad.mix().isValid())
                addError (findings, "Pad Track mix state is outside safe bounds.");

            validateInsertChainEntries (pad.insertChain(), "Pad Track", findings);

            if (const auto sample = pad.audioSampleSource())
                validateSampleSource (*sample, packageDirectory, findings);
        }
    }

    /**
        The song's audio assets live in the sequencer state text. Their paths reach the same file
        reads as the pads' samples, so they obey the same rule; an empty reference names no file.
    */
    void validateSongAudioAssets (const juce::var& songAudioAssets, const juce::File& packageDirectory,
                                  Findings& findings)
    {
        // A void value, or one that is not an array, means the song has no audio assets and gives
        // no finding.
        const auto* assets = songAudioAssets.getArray();

        if (assets == nullptr)
            return;

        for (const auto& entry : *assets)
        {
            // `getProperty` on a value that is not an object returns the default, so an entry of
            // the wrong shape ends as a void value and is skipped below.
            const auto pathValue = entry.getProperty ("asset", {}).getProperty ("packageRelativeAssetPath", {});

            if (! pathValue.isString())
                continue;

            const auto path = toStdString (pathValue.toString());

            if (path.empty())
                continue;

            // Unlike for pads, a missing file is not reported here; only a refused path or a file
            // outside the package is.
            if (! isAcceptableStoredAssetPath (path))
                addError (findings, "Song audio asset path must be package-relative under assets/.");
            else if (packageDirectory.getFullPathName().isNotEmpty() &&
                     lookUpAssetFile (packageDirectory, path) == AssetFileState::outsidePackage)
                addError (findings, assetOutsidePackageText);
        }
    }
} // namespace

// An invalid chain gives one finding and skips the id check. Ids are compared within this chain
// only, so the same id in two chains raises nothing here.
void validateInsertChainEntries (const domain::InsertChain& chain, const std::string& label, Findings& findings)
{
    if (! domain::isValidInsertChain (chain))
    {
        addError (findings, label + " insert chain contains an invalid effect.");
        return;
    }

    std::set<std::string> seenIds;

    for (const auto& insert : chain)
        if (! seenIds.insert (insert.id).second)
            addError (findings, label + " insert ids must be unique.");
}

std::vector<ProjectValidationProblem> validateProject (const domain::Project& project,
                                                       const juce::File& packageDirectory)
{
    juce::var sequencerState;

    // Empty text leaves the state void, which the overload below treats as a song without audio
    // assets.
    if (! project.sequencerStateJson().empty())
    {
        // JUCE's own parser is the fallback, run only when the first reader gives no value.
        const auto parsed = sequencer::parseJsonObjectOrArray (project.sequencerStateJson());
        sequencerState = parsed ? *parsed : juce::JSON::parse (toJuceString (project.sequencerStateJson()));
    }

    return validateProject (project, packageDirectory, sequencerState);
}

std::vector<ProjectValidationProblem>
validateProject (const domain::Project& project, const juce::File& packageDirectory, const juce::var& sequencerState)
{
    // Each missing level gives a void value for the next look-up, so a state without "Arrangement"
    // needs no test of its own.
    return validateProjectWithSongAudioAssets (
        project, packageDirectory, sequencerState.getProperty ("Arrangement", {}).getProperty ("AudioAssets", {}));
}

std::vector<ProjectValidationProblem> validateProjectWithSongAudioAssets (const domain::Project& project,
                                                                          const juce::File& packageDirectory,
                                                                          const juce::var& songAudioAssets)
{
    Findings findings;

    if (project.projectId().empty())
        addError (findings, "Project id must not be empty.");

    if (project.projectName().empty())
        addError (findings, "Project name must not be empty.");

    // Written as a negated range so that a NaN tempo, for which both comparisons are false, is
    // reported. The text spells out the limits and has to change together with the constants.
    if (! (project.tempo() >= domain::minProjectTempoBpm && project.tempo() <= domain::maxProjectTempoBpm))
        addError (findings, "Project tempo must be between 20 and 320 BPM.");

    if (! project.masterMix().isValid())
        addError (findings, "Master mix state is outside safe bounds.");

    validateInsertChainEntries (project.sendAInsertChain(), "Send A", findings);
    validateInsertChainEntries (project.sendBInsertChain(), "Send B", findings);
    validateInsertChainEntries (project.masterInsertChain(), "Master", findings);

    // Counted over the whole project: chains that each pass alone can still exceed the limit
    // together.
    if (project.countActiveInserts() > domain::maxActiveInsertEffects)
        addError (findings, "Project must not use more than 32 active insert effects.");

    std::set<std::uint64_t> seenTrackIds;

    for (const auto& track : project.audioTracks())
    {
        if (track.id() == 0)
            addError (findings, "Audio Track id must not be zero.");

        if (! seenTrackIds.insert (track.id()).second)
            addError (findings, "Audio Track id must be unique.");

        if (track.name().empty())
            addError (findings, "Audio Track name must not be empty.");

        if (! track.mix().isValid())
            addError (findings, "Audio Track mix state is outside safe bounds.");

        validateInsertChainEntries (track.insertChain(), "Audio Track", findings);
    }

    // Declared outside the loop because pad ids must be unique across all groups, not just within
    // one.
    std::set<std::string> seenPadIds;

    for (const auto& group : project.groups())
    {
        if (! group.mix().isValid())
            addError (findings, "Group mix state is outside safe bounds.");

        validateInsertChainEntries (group.insertChain(), "Group", findings);
        validatePads (group, seenPadIds, packageDirectory, findings);
    }

    validateSongAudioAssets (songAudioAssets, packageDirectory, findings);
    return findings;
}

} // namespace qo::project
