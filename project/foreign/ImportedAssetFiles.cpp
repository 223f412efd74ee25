/*
 * Makes the file names of imported samples and the references that point to them. A foreign name
 * goes through importedAssetBaseName first, then freeImportedAssetName numbers it against the
 * staging folder, and the result feeds both importedAssetFile and importedAssetReference. Those
 * two must build the same "assets/<name>.wav" path, or a reference would miss its file.
 */
#include "project/foreign/ImportedAssetFiles.h"

#include "project/ProjectNaming.h"

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    bool somethingExistsAt (const juce::File& path)
    {
        // lstat does not follow links, so a symbolic link whose target is gone still counts as a
        // taken name.
        struct stat info = {};
        return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0;
    }

    // Keeps the first dot of a run, then strips dots and spaces from both ends: "..Vox...1. "
    // becomes "Vox.1".
    juce::String withoutStrayDots (const juce::String& text)
    {
        juce::String collapsed;
        bool previousWasDot = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c == '.' && previousWasDot)
                continue;

            previousWasDot = c == '.';
            collapsed += juce::String::charToString (c);
        }

        return collapsed.trimCharactersAtStart (". ").trimCharactersAtEnd (". ");
    }
} // namespace

juce::String importedAssetBaseName (const juce::String& text, const juce::String& fallback)
{
    const auto cleaned = sanitizeProjectName (text);

    // The cleaner's own fallback name is replaced by the caller's, also when the source text was
    // literally that name.
    if (cleaned == "NEW PROJECT")
        return fallback;

    const auto name = withoutStrayDots (cleaned);
    return name.isEmpty() ? fallback : name;
}

juce::String freeImportedAssetName (const juce::File& stagingPackage, const juce::String& baseName)
{
    // Nothing is reserved here: the caller has to write the file before asking again, or two
    // samples get the same name. With "Kick.wav" and "Kick-2.wav" present, "Kick" gives "Kick-3".
    auto name = baseName;

    for (int number = 2; somethingExistsAt (importedAssetFile (stagingPackage, name)); ++number)
        name = baseName + "-" + juce::String (number);

    return name;
}

juce::File importedAssetFile (const juce::File& stagingPackage, const juce::String& assetName)
{
    return stagingPackage.getChildFile ("assets").getChildFile (assetName + ".wav");
}

domain::AudioAssetReference importedAssetReference (const juce::String& assetName, const juce::String& displayName)
{
    domain::AudioAssetReference reference;
    reference.assetId = assetName.toStdString();
    reference.packageRelativeAssetPath = ("assets/" + assetName + ".wav").toStdString();
    reference.displayName = displayName.toStdString();
    reference.fileExtension = "wav";
    return reference;
}

} // namespace qo::project
