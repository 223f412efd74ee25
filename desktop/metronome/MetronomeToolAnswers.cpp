/*
 * Answers the tools' reading and changing of the metronome settings with JSON objects. A change is
 * built on a copy of the current settings, checked, applied and recorded through the setting
 * changes, and then answered with the same state that a plain read gives. Refusals happen before
 * the settings are touched, and both kinds of answer carry the model generation.
 */
#include "desktop/metronome/MetronomeToolAnswers.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/settings/DesktopMetronomeSettings.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/SettingChangeStepNames.h"
#include "mcp/ToolArguments.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

MetronomeToolAnswers::MetronomeToolAnswers (DesktopSettingChanges& settingChangesToUse,
                                            const runtime::ProjectSession& sessionToUse,
                                            std::function<bool()> enabledForCurrentTransportToUse)
    : settingChanges (settingChangesToUse)
    , session (sessionToUse)
    , enabledForCurrentTransport (std::move (enabledForCurrentTransportToUse))
{
}

// `enabledForCurrentTransport` is called without a check, so the constructor must be given a
// callable one.
juce::var MetronomeToolAnswers::stateJson() const
{
    const auto& settings = settingChanges.getMetronomeSettings();
    return makeJsonObject ({{"ok", true},
                            {"division", metronomeDivisionText (settings.division)},
                            {"type", metronomeTypeText (settings.type)},
                            {"countIn", metronomeCountInText (settings.countIn)},
                            {"barAccent", settings.barAccent},
                            {"quarterAccent", settings.quarterAccent},
                            {"eighthAccent", settings.eighthAccent},
                            {"sixteenthAccent", settings.sixteenthAccent},
                            {"enabledForCurrentTransport", enabledForCurrentTransport()},
                            {"modelGeneration", session.getModelGeneration()}});
}

namespace
{
    /** A choice argument read with its parser; none when absent, the refusal text when its
        text is not one of the choices. */
    template <typename Value, typename Parse>
    juce::String readMetronomeChoice (const juce::var& arguments, const char* name, Parse parse, Value& target,
                                      const char* refusal)
    {
        // An absent argument leaves `target` as it is, which keeps the current setting, and the
        // empty text returned means no refusal.
        if (! mcp::hasJsonProperty (arguments, name))
            return {};

        const auto parsed = parse (arguments[name].toString());

        if (! parsed.has_value())
            return refusal;

        target = static_cast<Value> (*parsed);
        return {};
    }
} // namespace

juce::var MetronomeToolAnswers::apply (const juce::var& arguments)
{
    const auto refuse = [this] (const juce::String& error) {
        return makeJsonObject ({{"ok", false}, {"error", error}, {"modelGeneration", session.getModelGeneration()}});
    };

    // `getDynamicObject` is null for anything but an object, such as a text, a number or an array.
    if (arguments.getDynamicObject() == nullptr)
        return refuse ("Arguments must be an object");

    // This is a copy, so a refusal can simply drop it. All three choices below are parsed before
    // the loop looks at the first error, which means `next` may already hold some new choices when
    // a later one is refused.
    auto next = settingChanges.getMetronomeSettings();

    // The first refused choice wins, in this order; nothing is applied after one.
    for (const auto& error : {readMetronomeChoice (arguments, "division", parseMetronomeDivision, next.division,
                                                   "division must be one of 1/4, 1/8, 1/16"),
                              readMetronomeChoice (arguments, "type", parseMetronomeType, next.type,
                                                   "type must be one of REC, PLAY, PLAY + REC, NO METRONOME"),
                              readMetronomeChoice (arguments, "countIn", parseMetronomeCountIn, next.countIn,
                                                   "countIn must be one of 4 BEATS, 8 BEATS, NO COUNT IN")})
        if (error.isNotEmpty())
            return refuse (error);

    // Levels convert as JSON values do: a numeric text is read, true is 1, anything else 0.
    for (auto [name, level] :
         {std::pair{"barAccent", &next.barAccent}, std::pair{"quarterAccent", &next.quarterAccent},
          std::pair{"eighthAccent", &next.eighthAccent}, std::pair{"sixteenthAccent", &next.sixteenthAccent}})
        if (mcp::hasJsonProperty (arguments, name))
            *level = static_cast<float> (static_cast<double> (arguments[name]));

    // Copied before the change is applied; a reference would show the new values and leave nothing
    // to compare.
    const auto before = settingChanges.getMetronomeSettings();
    // The levels were read above without a range check, so limiting them is left to
    // `clampMetronomeLevels`.
    settingChanges.applyMetronomeSettings (clampMetronomeLevels (next), true, true);
    // The new side of the step is read back from the setting changes instead of taken from `next`,
    // so the record holds what was really stored, clamping included.
    settingChanges.recordMetronomeSettingsChange (before, settingChanges.getMetronomeSettings(),
                                                  metronomeSettingsStepName ({}));
    return stateJson();
}

} // namespace qo::desktop
