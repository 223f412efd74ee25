/*
 * Opens the insert effect chooser for adding or replacing, supplies instrument choices and turns
 * plug-in failures into the shared problem overlay. A failure report is matched to an insert in
 * the session where possible, so that its heading can name the plug-in; otherwise a general
 * message is shown. Empty messages are replaced by fixed text, so the overlay does not appear
 * without an explanation.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "project/Utf8Text.h"

// The controller's plug-in choosers and problem reports. The choosers are laid over the whole
// player when shown; what they choose reaches the project through the insert and plug-in flows
// that own those edits. Message thread.
namespace qo::desktop
{

void DesktopPlayerComponent::Impl::showInsertEffectChooser (const runtime::MixerInsertTarget& target,
                                                            const juce::String& title)
{
    insertEffectChooser.setBounds (getLocalBounds());
    // The empty insert id marks this as an addition; the replacing variant passes the id of the
    // insert to be replaced.
    insertEffectChooser.showForTarget (target, title, {});
}

void DesktopPlayerComponent::Impl::showReplaceInsertEffectChooser (const runtime::MixerInsertTarget& target,
                                                                   const juce::String& title,
                                                                   const std::string& insertId)
{
    insertEffectChooser.setBounds (getLocalBounds());
    insertEffectChooser.showForTarget (target, title, insertId);
}

// The returned function asks the plug-in host on every call, so it follows later scans. It
// captures the controller and must not be called after the controller is gone.
std::function<std::vector<domain::ExternalPluginInsertState>()>
DesktopPlayerComponent::Impl::instrumentPluginChoicesProvider()
{
    return [this]
    {
        std::vector<domain::ExternalPluginInsertState> states;

        for (auto& choice : pluginHost.getAvailableInstrumentPlugins())
            states.push_back (std::move (choice.plugin));

        return states;
    };
}

// A result marked as loaded is no problem and is ignored.
void DesktopPlayerComponent::Impl::handlePluginProblem (const std::string& effectId,
                                                        const ExternalPluginLoadResult& result)
{
    if (result.loaded)
        return;

    // The insert may have been removed by the time the report arrives, so a failed lookup is
    // expected and leads to the general message.
    if (const auto* insert = findExternalPluginInsertById (session, effectId))
    {
        showPluginLoadProblem (*insert, result);
        return;
    }

    showProblemOverlay ("EXTERNAL PLUGIN", "Plugin failed",
                        result.message.empty() ? juce::String ("External plugin reported a runtime failure.")
                                               : project::toJuceString (result.message));
}

void DesktopPlayerComponent::Impl::showPluginLoadProblem (const domain::InsertEffectState& insert,
                                                          const ExternalPluginLoadResult& result)
{
    const auto& plugin = insert.plugin;
    auto heading = project::toJuceString (plugin.displayName());

    // The heading falls back in steps: display name, then identifier, then fixed text. A plug-in
    // with no display name but the identifier "abc" is headed "abc".
    if (heading.isEmpty())
        heading = project::toJuceString (plugin.identifier);

    if (heading.isEmpty())
        heading = "Plugin load problem";

    showProblemOverlay ("EXTERNAL PLUGIN", heading,
                        result.message.empty() ? juce::String ("The plugin could not be loaded.")
                                               : project::toJuceString (result.message));
}

void DesktopPlayerComponent::Impl::showInstrumentPluginProblem (const juce::String& message)
{
    showProblemOverlay ("EXTERNAL PLUGIN", "Instrument plugin failed",
                        message.isNotEmpty() ? message : juce::String ("Instrument plugin could not be opened."));
}

} // namespace qo::desktop
