#pragma once

#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/chrome/DesktopWorkspaceFooter.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/DesktopWorkspaceWindowState.h"
#include "desktop/workspace/HorizontalWorkspaceSplitter.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <functional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/** A pane of the detached workspace window: 0 the top pane, 1 the bottom pane. */
enum class DesktopWorkspacePane : int
{
    top = 0,
    bottom = 1,
};

/**
    The content of the detached workspace window: two lower workspace hosts
    stacked, a splitter between them, and a footer strip with the page rows
    (left row: top pane, right row: bottom pane) around the transport footer
    in its middle. One menu overlay serves everything inside.

    A splitter drag moves the split at once and, on release, reports one
    change from the ratio at its start to the ratio at its end; a drag that
    ends where it began reports nothing.

    Message thread only; the theme and the session outlive it.
*/
class DesktopDetachedWorkspaceComponent final : public juce::Component, private ui::ThemeListener
{
public:
    /** The splitter between the panes; its release ends a drag. */
    class HorizontalSplitter final : public HorizontalWorkspaceSplitter
    {
    public:
        using HorizontalWorkspaceSplitter::HorizontalWorkspaceSplitter;

        std::function<void()> onDragEnd;

        void mouseUp (const juce::MouseEvent& event) override;
    };

    DesktopDetachedWorkspaceComponent (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                       std::function<void (DesktopWorkspacePane, Page)> paneSelected,
                                       std::function<void (float startRatio, float endRatio)> splitChanged);
    ~DesktopDetachedWorkspaceComponent() override;

    /** The record's ratio (clamped), the panes' pages and the footer's marks; lays out again. */
    void applyWindowState (const DesktopWorkspaceWindowState& state);
    void setAutomationPreviewTick (std::optional<std::int64_t> tick);
    void setAuditionEngine (audio::PadAuditionEngine* engine);

    float getSplitRatio() const noexcept { return splitRatio; }
    DesktopLowerWorkspaceHost& getTopHost() noexcept { return topHost; }
    DesktopLowerWorkspaceHost& getBottomHost() noexcept { return bottomHost; }
    DesktopLowerWorkspaceHost& getHost (DesktopWorkspacePane pane) noexcept
    {
        return pane == DesktopWorkspacePane::bottom ? bottomHost : topHost;
    }
    HorizontalSplitter& getSplitter() noexcept { return splitter; }
    DesktopTransportFooter& getTransportFooter() noexcept { return transportFooter; }
    DesktopWorkspaceFooter& getWorkspaceFooter() noexcept { return workspaceFooter; }
    ui::DropdownMenuOverlay& getDropdownOverlay() noexcept { return dropdownOverlay; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void dragSplitter (int proposedTop);
    void endSplitterDrag();
    void choosePage (DesktopWorkspacePane pane, Page page);

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    std::function<void (DesktopWorkspacePane, Page)> paneSelected;
    DesktopLowerWorkspaceHost topHost, bottomHost;
    HorizontalSplitter splitter;
    DesktopTransportFooter transportFooter;
    DesktopWorkspaceFooter workspaceFooter;
    ui::DropdownMenuOverlay dropdownOverlay;
    std::function<void (float, float)> splitChanged;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    float dragStartRatio = 0.5f;
    bool dragging = false;
    float splitRatio = 0.5f;

    JUCE_DECLARE_NON_COPYABLE (DesktopDetachedWorkspaceComponent)
};

} // namespace qo::desktop
