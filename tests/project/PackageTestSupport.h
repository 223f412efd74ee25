#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/Project.h"
#include "domain/ProjectFactory.h"
#include "project/PackageDirectoryOperations.h"
#include "project/StagedPackageWriter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

/*
    Helpers of the package tests: a scratch folder removed after each test, raw
    file reads and writes that bypass the code under test, a snapshot of a
    folder tree that shows any change byte for byte, and a save's file system
    calls with links refused.
*/
namespace qo::project::test
{

/** A fresh folder in the test program's private temporary folder. */
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("qo-package-test", {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { deleteRecursively (folder); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File& path() const noexcept { return folder; }
    juce::File child (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
};

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.getSize() == 0 ? std::string()
                                : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();

    // replaceWithData deletes the file for empty data.
    if (bytes.empty())
    {
        file.deleteFile();
        file.create();
        return;
    }

    file.replaceWithData (bytes.data(), bytes.size());
}

inline void makeLink (const juce::File& link, const juce::File& target)
{
    std::filesystem::create_symlink (target.getFullPathName().toStdString(), link.getFullPathName().toStdString());
}

/** Every entry below `folder` by relative path: file contents, "<dir>" or "<link>target". */
inline std::map<std::string, std::string> snapshotTree (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    const fs::path root (folder.getFullPathName().toStdString());

    for (const auto& entry : fs::recursive_directory_iterator (root))
    {
        const auto relative = fs::relative (entry.path(), root).string();

        if (entry.is_symlink())
            entries[relative] = "<link>" + fs::read_symlink (entry.path()).string();
        else if (entry.is_directory())
            entries[relative] = "<dir>";
        else
            entries[relative] = readBytes (juce::File (juce::String (entry.path().string())));
    }

    return entries;
}

/** Names of the entries directly in `folder`, sorted. */
inline std::vector<std::string> entryNames (const juce::File& folder)
{
    std::vector<std::string> names;

    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
        names.push_back (entry.path().filename().string());

    std::sort (names.begin(), names.end());
    return names;
}

inline domain::AudioSampleSource makeSample (const std::string& assetId, const std::string& path)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = assetId;
    sample.asset.packageRelativeAssetPath = path;
    sample.asset.fileExtension = "wav";
    sample.metadata.sampleRate = 44100.0;
    sample.metadata.numChannels = 2;
    sample.metadata.lengthInSamples = 1000;
    sample.metadata.durationSeconds = 1000.0 / 44100.0;
    return sample;
}

/** A default project whose pad (group, pad), both 0-based, plays the sample. */
inline domain::Project projectWithSample (const domain::AudioSampleSource& sample, int group = 0, int pad = 0)
{
    auto project = domain::makeNewProjectWithFourGroups();
    project.groups()[(size_t)group].padTracks()[(size_t)pad].setAudioSampleSource (sample);
    return project;
}

/** The system's calls, with link failing with `error` (0: link as the system does). */
inline PackageFileSystem linkFailingWith (int error)
{
    auto calls = PackageFileSystem::system();

    if (error != 0)
        calls.link = [error] (const char*, const char*)
        {
            errno = error;
            return -1;
        };

    return calls;
}

} // namespace qo::project::test
