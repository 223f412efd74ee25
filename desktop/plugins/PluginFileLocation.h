#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*
    Where a plug-in named by a project may come from. A project is outside
    input: its plug-in path must not make the program (or its probe child)
    load code from wherever the project points. Only a ".vst3" bundle inside
    one of the plug-in folders is accepted, after "." and ".." in the path are
    resolved; anything else is refused before any child starts or any
    instance is created. Any thread.
*/
namespace qo::desktop
{

inline constexpr const char* pluginFileNotInPluginFolderMessage = "PLUGIN FILE NOT IN A PLUG-IN FOLDER";

/** ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3 (the home folder is read each call). */
std::vector<juce::File> standardVst3Folders();

/** True when the text is an absolute path to an existing folder named "*.vst3" that lies below
    one of the folders. */
bool isPluginFileInPluginFolder (const juce::String& fileOrIdentifier, const std::vector<juce::File>& folders);

} // namespace qo::desktop
