#pragma once

#include "desktop/controller/DesktopRenderSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*
    The overlays other parts of the application lay over the settings modal's
    panel (colour editor and reset question, import from a phone, shortcut
    editor, render modal and its progress), as narrow interfaces the modal
    drives. Until a part supplies its overlay the modal holds the stand-in
    beside its interface: a hidden component that reports itself unavailable,
    so the control that would open it stays hidden (its place kept) and
    nothing else of the modal changes. Message thread only.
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

/** The render modal: filled from the render setup and shown. */
class SettingsRenderPanel : public SettingsModalPanel
{
public:
    virtual void openWithSetup (const DesktopRenderSetup& setup) = 0;
};

/** The import-from-phone panel: its transfer server starts when it opens and stops when it
    closes. */
class SettingsPhoneImportPanel : public SettingsModalPanel
{
};

/** The shortcut editor: captures one shortcut for a command and hands it to `commit` on
    CONFIRM; closing drops `commit` uncalled. */
class SettingsShortcutEditorPanel : public SettingsModalPanel
{
public:
    virtual void openForShortcut (const juce::String& commandLabel, const juce::String& currentText,
                                  std::function<void (juce::String)> commit) = 0;
};

/** The stand-ins, until their parts exist. */
class SettingsRenderPanelStandIn final : public SettingsRenderPanel
{
public:
    void openWithSetup (const DesktopRenderSetup&) override {}
};

class SettingsShortcutEditorStandIn final : public SettingsShortcutEditorPanel
{
public:
    void openForShortcut (const juce::String&, const juce::String&, std::function<void (juce::String)>) override {}
};

} // namespace qo::desktop
