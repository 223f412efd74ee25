#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

/*
    Names and places of the samples an import writes into its staging
    package: "assets/" + a base name made from the foreign pad or sample name
    + ".wav", numbered "-2", "-3" ... when taken.

    Base names pass the project name cleaner and then lose runs of dots and
    dots at either end: a pad named "Vox." would otherwise make
    "assets/Vox..wav", a path the package validation refuses as a way out of
    the package.

    Pure functions apart from looking at the staging folder; the caller's thread.
*/
namespace qo::project
{

/** `text` cleaned for a file name (see above); `fallback` when nothing is left or the cleaner
    gave its own fallback name. */
juce::String importedAssetBaseName (const juce::String& text, const juce::String& fallback);

/** The first of base, base "-2", base "-3" ... that names nothing yet in the package's
    "assets" folder. */
juce::String freeImportedAssetName (const juce::File& stagingPackage, const juce::String& baseName);

/** package/"assets"/(name + ".wav"). */
juce::File importedAssetFile (const juce::File& stagingPackage, const juce::String& assetName);

/** assetId `assetName`, path "assets/" + name + ".wav", the display name, extension "wav",
    no content hash. */
domain::AudioAssetReference importedAssetReference (const juce::String& assetName, const juce::String& displayName);

} // namespace qo::project
