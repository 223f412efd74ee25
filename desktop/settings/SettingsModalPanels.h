#pragma once

#include "desktop/controller/DesktopRenderSetup.h"
#include "ui/theme/ThemeColourRole.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*
    The overlays laid over the settings modal's panel (colour editor and reset
    question, import from a phone, shortcut editor, render modal and its
    progress), as narrow interfaces the modal drives; a test may put its own
    in their place. The modal builds the colour editor, the reset question and
    the shortcut editor itself; until a part supplies one of the others the
    modal holds a stand-in: a hidden component that reports itself
    unavailable, so the control that would open it stays hidden (its place
    kept) and nothing else of the modal changes. Message thread only.
*/
namespace qo::desktop
{

/** An overlay of the settings modal: a hidden child laid over the panel rectangle. */
class SettingsModalPanel : public juce::Component
{
public:
    /** Whether the overlay is real; the control that opens it shows only then. */
    virtual bool isAvailable() const { return false; }
    /** Shows it over the panel: visible and in front, without taking the focus. */
    virtual void openPanel();
    /** Hides it with whatever it runs (a timer, a menu, a server); harmless when hidden. */
    virtual void closePanel() { setVisible (false); }
};

/** The colour editor: opens over the panel for one colour role of the theme. */
class SettingsColourEditorPanel : public SettingsModalPanel
{
public:
    virtual void openForRole (ui::ThemeColourRole role) = 0;
};

/** The render modal: filled from the render setup and shown. */
class SettingsRenderPanel : public SettingsModalPanel
{
public:
    virtual void openWithSetup (const DesktopRenderSetup& setup) = 0;
};

/** The import-from-phone panel: its transfer server starts when it opens and stops when it
    closes. A finished import is handed to `onProjectImported` (the modal passes it on to the
    project flows). */
class SettingsPhoneImportPanel : public SettingsModalPanel
{
public:
    std::function<void (juce::File)> onProjectImported;
};

/** The shortcut editor: captures one shortcut for a command and hands it to `commit` on
    CONFIRM; closing drops `commit` uncalled. */
class SettingsShortcutEditorPanel : public SettingsModalPanel
{
public:
    virtual void openForShortcut (const juce::String& commandLabel, const juce::String& currentText,
                                  std::function<void (juce::String)> commit) = 0;
};

/** The stand-in, until its part exists. */
class SettingsRenderPanelStandIn final : public SettingsRenderPanel
{
public:
    void openWithSetup (const DesktopRenderSetup&) override {}
};

} // namespace qo::desktop
