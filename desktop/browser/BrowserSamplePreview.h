#pragma once

#include "project/AudioAssetImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/**
    What the BROWSER page asks of the sample preview at the top of its right
    column: show (and play) a file whose facts the page has read, play
    through the engine the host hands over, know whether the page is shown,
    and stop. Message thread only.
*/
class BrowserSamplePreview : public juce::Component
{
public:
    /** The file exists and a reader opened it (`info.valid`). */
    virtual void showFile (const juce::File& file, const project::AudioFileInfo& info) = 0;
    virtual void setAuditionEngine (audio::PadAuditionEngine* engine) = 0;
    virtual void setPageShown (bool shown) = 0;
    virtual bool isPageShown() const = 0;
    virtual void stopPlayback() = 0;
};

} // namespace qo::desktop
