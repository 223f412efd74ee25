#pragma once

#include "desktop/effects/EffectModals.h"
#include "desktop/effects/EffectWindowControls.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/InsertEffectState.h"
#include "domain/MidiMapping.h"
#include "runtime/MixerInsertTarget.h"
#include "ui/theme/ThemeListener.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qo::runtime
{
class ProjectSession;
}

/*
    The editor windows of internal insert effects. The controller owns one
    modal (an invisible component) that keeps the open windows, one per
    insert id: a small top-level window with a 44-pixel header (close, the
    effect's name, BYPASS, PIN) over the knob panel of the effect's type.

        modal.togglePlayback = ...;  // and the other seven callbacks
        modal.showForInsert (MixerInsertTarget::forGroup (1), "GROUP", insertId);

    Opening another insert's editor destroys the unpinned windows; closing
    hides a window, to be shown again by the next `showForInsert` for its
    insert. Knob gestures, BYPASS and the knob menus become project edits
    through the callbacks (one named step per gesture, writes coalesced to
    one batch per 33 ms); a PIN change is recorded as an undo step of its own
    that does nothing once its window is gone. Message thread only.
*/
namespace qo::desktop
{

class DesktopInsertEffectEditorModal final : public juce::Component
{
public:
    using InternalEffectWindowCloseButton = effects::EffectWindowCloseButton;
    using InternalEffectWindowToggle = effects::EffectWindowToggle;
    using UndoablePerformer = std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)>;
    /** Runs a call on the message thread after a delay (`juce::Timer::callAfterDelay` unless a test
        runs them by hand). */
    using DelayedCall = std::function<void (int milliseconds, std::function<void()>)>;

    struct Callbacks
    {
        std::function<bool()> togglePlayback;
        std::function<void (juce::String)> beginProjectEdit;
        std::function<void()> commitProjectEdit;
        std::function<void()> cancelProjectEdit;
        UndoablePerformer performUndoableAction;
        std::function<bool (const juce::KeyPress&)> handleKeyPress;
        std::function<void (DesktopAutomationFocusRequest)> focusAutomation;
        std::function<void (domain::MidiMappedParameter)> beginMidiLearn;
    };

    class InternalEffectEditorWindow;

    // The eight callbacks, assigned by the owner after construction.
    std::function<bool()> togglePlayback;
    std::function<void (juce::String)> beginProjectEdit;
    std::function<void()> commitProjectEdit;
    std::function<void()> cancelProjectEdit;
    UndoablePerformer performUndoableAction;
    std::function<bool (const juce::KeyPress&)> handleKeyPress;
    std::function<void (DesktopAutomationFocusRequest)> focusAutomation;
    std::function<void (domain::MidiMappedParameter)> beginMidiLearn;

    DesktopInsertEffectEditorModal (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopInsertEffectEditorModal() override;

    /** Shows the editor of one internal insert: nothing for a missing chain or insert or a plug-in. */
    void showForInsert (const runtime::MixerInsertTarget& target, const juce::String& label,
                        const std::string& effectId);
    /** The playhead whose automation values the knobs show; empty when none is shown. */
    void setAutomationPreviewTick (std::optional<std::int64_t> tick);
    /** After an undo, redo or history jump: every window re-reads its insert, or hides when it is gone. */
    void refreshWindowsFromSession();

    int getWindowCount() const noexcept { return static_cast<int> (windows.size()); }
    InternalEffectEditorWindow* findWindow (const std::string& effectId) const;
    /** Tests run the 33 ms commits themselves. */
    void setDelayedCall (DelayedCall call) { delayedCall = std::move (call); }

private:
    Callbacks makeCallbacks() const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    std::optional<std::int64_t> previewTick;
    DelayedCall delayedCall;
    std::vector<std::unique_ptr<InternalEffectEditorWindow>> windows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopInsertEffectEditorModal)
};

//==============================================================================
class DesktopInsertEffectEditorModal::InternalEffectEditorWindow final : public juce::DocumentWindow
{
public:
    static constexpr int windowWidth = 560;
    static constexpr int windowHeight = 372;

    class Content;

    InternalEffectEditorWindow (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                const runtime::MixerInsertTarget& target, const juce::String& label,
                                const std::string& effectId, Callbacks callbacks, DelayedCall delayedCall);
    ~InternalEffectEditorWindow() override;

    const std::string& getEffectId() const noexcept { return effectId; }
    bool isPinned() const noexcept { return pinned; }
    /** Pinned, always on top, the switch showing it; answers true (also when nothing changed). */
    bool setPinned (bool shouldBePinned);
    Content& getContent() noexcept { return *content; }

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;
    // The content draws the whole window: no border around it.
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    juce::BorderSize<int> getContentComponentBorder() override { return {}; }

private:
    std::string effectId;
    Content* content = nullptr;
    std::function<bool (const juce::KeyPress&)> handleKeyPress;
    bool pinned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalEffectEditorWindow)
};

//==============================================================================
class DesktopInsertEffectEditorModal::InternalEffectEditorWindow::Content final : public juce::Component,
                                                                                  public ui::ThemeListener
{
public:
    static constexpr int headerHeight = 44;
    static constexpr int commitDelayMilliseconds = 33;
    static constexpr int panelCount = 7;

    Content (ui::ThemeSettings& theme, InternalEffectEditorWindow& window, runtime::ProjectSession& session,
             const runtime::MixerInsertTarget& target, const juce::String& label, const std::string& effectId,
             Callbacks callbacks, DelayedCall delayedCall);
    ~Content() override;

    /** Copies the insert from the session (and its bypass onto the switch); false when it is gone. */
    bool refreshInsertFromSession();
    /** Chooses, configures and shows the panel of the insert's type (none for the four others). */
    void configureActiveModal();
    void refreshAutomationValues();
    std::array<std::optional<float>, 5> automationValuesAtPreviewTick() const;
    void setPreviewTick (std::optional<std::int64_t> tick);
    std::optional<std::int64_t> getPreviewTick() const noexcept { return previewTick; }

    // Edits (DesktopInsertEffectEditorEdits.cpp).
    void handleKnobValueChange (int index, float value);
    void requestPendingParamCommit();
    void commitPendingParams();
    void beginParameterGesture (int index);
    void endParameterGesture();
    void toggleBypass();
    void togglePin();
    void editParameterAutomation (int index);
    bool isParameterAutomated (int index);
    void removeParameterAutomation (int index);
    void mapParameterMidi (int index);

    /** "Comp", or the plug-in's name. */
    juce::String effectName() const;
    /** "GROUP A PAD 3 - Comp". */
    juce::String automationLabelPrefix() const;
    /** "REVERB", "DYNAMICS", ... "INSERT EFFECT". */
    static juce::String categoryHeading (domain::InsertEffectType type);

    const domain::InsertEffectState& getInsert() const noexcept { return insert; }
    effects::InsertEffectKnobPanel* getActivePanel() const noexcept { return activePanel; }
    InternalEffectWindowCloseButton& getCloseButton() noexcept { return closeButton; }
    InternalEffectWindowToggle& getBypassToggle() noexcept { return bypassToggle; }
    InternalEffectWindowToggle& getPinToggle() noexcept { return pinToggle; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    bool isCommitScheduled() const noexcept { return commitScheduled; }
    ui::DropdownMenuOverlay& getDropdownOverlay() noexcept { return dropdownOverlay; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void themeChanged() override;

    /** Closing: unpinned, then hidden (the window stays for the next show). */
    void closeWindow();

private:
    template <typename Panel> void bindEffectModal (Panel& panel);
    std::array<effects::InsertEffectKnobPanel*, panelCount> allPanels() noexcept;
    void beginEdit (const juce::String& name);
    void commitEdit();
    bool parameterIndexUsable (int index) const;

    ui::ThemeSettings& theme;
    InternalEffectEditorWindow& window;
    runtime::ProjectSession& session;
    runtime::MixerInsertTarget target;
    juce::String label;
    std::string effectId;
    domain::InsertEffectState insert;
    std::optional<std::int64_t> previewTick;

    InternalEffectWindowCloseButton closeButton;
    InternalEffectWindowToggle bypassToggle;
    InternalEffectWindowToggle pinToggle;
    ui::DropdownMenuOverlay dropdownOverlay;

    effects::FilterEffectModal filterPanel;
    effects::EqualizerEffectModal equalizerPanel;
    effects::CompressorEffectModal compressorPanel;
    effects::DelayEffectModal delayPanel;
    effects::VinylSimEffectModal vinylSimPanel;
    effects::ReverbEffectModal reverbPanel;
    effects::ModulationEffectModal modulationPanel;
    effects::InsertEffectKnobPanel* activePanel = nullptr;

    Callbacks callbacks;
    DelayedCall delayedCall;

    juce::ComponentDragger dragger;
    bool draggingWindow = false;
    juce::Rectangle<int> titleArea;

    std::array<float, 5> pendingValues{};
    std::array<bool, 5> pendingFlags{};
    bool commitScheduled = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Content)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

} // namespace qo::desktop
