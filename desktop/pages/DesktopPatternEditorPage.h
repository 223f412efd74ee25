#pragma once

#include "desktop/sequencer/PatternEditorFrame.h"
#include "desktop/workspace/DesktopWorkspacePage.h"

#include <type_traits>

namespace qo::desktop
{

/**
    A lower-workspace page holding one pattern editor (STEPS or PIANO): the
    editor fills the host's area, its requests go to the host's forwarders
    (pad requests and the sequencer edit brackets) and what the host shares
    is passed on. Message thread only.
*/
template <typename Editor> class DesktopPatternEditorPage : public DesktopWorkspacePage
{
    static_assert (std::is_base_of_v<PatternEditorFrame, Editor>);

public:
    DesktopPatternEditorPage (const juce::String& name, ui::ThemeSettings& theme, runtime::ProjectSession& session,
                              ui::UiClockFactory clocks)
        : workspace (theme, session, std::move (clocks))
    {
        setName (name);
        addAndMakeVisible (workspace);
    }

    Editor& getWorkspace() noexcept { return workspace; }

    void connectToHost (const DesktopWorkspaceHostCallbacks& host) override
    {
        workspace.onPadContextRequest = host.onPadContextRequest;
        workspace.onPadAuditionRequest = host.onPadAuditionRequest;
        workspace.onPadChopSliceTrigger = host.onPadChopSliceTrigger;
        workspace.onLoadPadSampleRequest = host.onLoadPadSampleRequest;
        workspace.onAudioImportFailed = host.onAudioImportFailed;
        workspace.beginSequencerEdit = host.beginSequencerEdit;
        workspace.beginNamedSequencerEdit = host.beginNamedSequencerEdit;
        workspace.commitSequencerEdit = host.commitSequencerEdit;
        workspace.getPads().setTimelineDropRenderer (host.padTimelineDrops);
    }

    void setAuditionEngine (audio::PadAuditionEngine* engine) override { workspace.setAuditionEngine (engine); }
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) override
    {
        workspace.setDropdownMenuOverlay (overlay);
    }
    void setPageActive (bool active) override { workspace.setPageActive (active); }
    void refreshOnReshow() override { workspace.refreshFromProject(); }
    void resized() override { workspace.setBounds (getLocalBounds()); }

private:
    Editor workspace;
};

} // namespace qo::desktop
