#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace qo::desktop
{

/**
    The controller's system file choosers (the project flows', the pads'
    "Choose audio file", the MIDI mapping presets' and the plug-in page's
    "Choose VST scan location"), behind an interface so tests answer them.
    Each answer arrives later on the message thread: the chosen file, or an
    empty file when the user cancelled. Only one chooser is open at a time; a
    new one replaces (and closes) the last.
*/
class DesktopFileChoosers
{
public:
    virtual ~DesktopFileChoosers() = default;

    /** "Choose QO Studio project": packages (as folders or through their manifest.json or
        project.json) and the importable formats. */
    virtual void chooseProjectToLoad (std::function<void (juce::File)> onChosen) = 0;
    /** "Export QO Studio project", starting at `initialFile`, warning before overwriting. */
    virtual void chooseExportDestination (const juce::File& initialFile, std::function<void (juce::File)> onChosen) = 0;
    /** "Choose audio file": one existing file of a format the program reads. */
    virtual void chooseAudioFile (std::function<void (juce::File)> onChosen) = 0;
    /** "Load MIDI mapping preset": a ".qomidimap" or ".json" file, starting on the desktop. */
    virtual void chooseMidiMappingPresetToLoad (std::function<void (juce::File)> onChosen) = 0;
    /** "Save MIDI mapping preset", starting at `initialFile`, warning before overwriting. */
    virtual void chooseMidiMappingPresetSaveTarget (const juce::File& initialFile,
                                                    std::function<void (juce::File)> onChosen) = 0;
    /** A folder, titled `title`, starting at `initialFolder`. */
    virtual void chooseFolder (const juce::String& title, const juce::File& initialFolder,
                               std::function<void (juce::File)> onChosen) = 0;

    static constexpr const char* loadTitle = "Choose QO Studio project";
    static constexpr const char* loadPatterns = "*.qostudio;*.ostra;*.koala;*.espi;manifest.json;project.json";
    static constexpr const char* exportTitle = "Export QO Studio project";
    static constexpr const char* exportPatterns = "*.qostudio";
    static constexpr const char* audioFileTitle = "Choose audio file";
    static constexpr const char* presetLoadTitle = "Load MIDI mapping preset";
    static constexpr const char* presetLoadPatterns = "*.qomidimap;*.json";
    static constexpr const char* presetSaveTitle = "Save MIDI mapping preset";
    static constexpr const char* presetSavePatterns = "*.qomidimap";
    static constexpr const char* vstScanLocationTitle = "Choose VST scan location";

    /** The patterns of "Choose audio file": every format the import reads, those decoded by
        FFmpeg (".m4a", ".oga") included, not only JUCE's own readers. */
    static juce::String audioFilePatterns();
};

/** The native choosers (`juce::FileChooser`, launched asynchronously; a new one replaces the
    last). Message thread. */
std::unique_ptr<DesktopFileChoosers> makeNativeFileChoosers();

} // namespace qo::desktop
