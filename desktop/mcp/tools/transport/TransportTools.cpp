/*
 * Builds the four tools that let an assistant run the transport and set the song's timing. Each
 * definition joins a JSON input schema to a handler that holds the tool context by reference, so
 * the context must outlive the returned records. The transport and metronome handlers pass their
 * work to host hooks, while the tempo and signature handlers check their arguments and then change
 * the session and engine inside a named project edit. Refusals leave a handler as mcp::ToolError,
 * and a success is answered with a JSON value.
 */
#include "desktop/mcp/tools/transport/TransportTools.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/chrome/TempoSignatureText.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"
#include "sequencer/TickRules.h"

namespace qo::desktop
{
namespace
{
    // The click name only completes the description: "1/4" gives "Accent gain of the 1/4 clicks,
    // normalised 0.0 to 1.0". The range is the same for all four accents.
    juce::var makeAccentProperty (const char* clickName)
    {
        return mcp::makeNumberProperty (
            0.0, 1.0, juce::String ("Accent gain of the ") + clickName + " clicks, normalised 0.0 to 1.0");
    }

    // Maps one action word to one host hook. A known word whose hook is unset does nothing and
    // raises no error; only an unknown word throws.
    void runTransportAction (const DesktopMcpHostHooks& hooks, const audio::PadAuditionEngine& engine,
                             const juce::String& action)
    {
        const auto call = [] (const std::function<void()>& hook)
        {
            // Calling an empty std::function throws std::bad_function_call, so an unset hook is
            // passed over.
            if (hook)
                hook();
        };

        if (action == "play")
        {
            // The footer's button would pause a running transport; "play" leaves it running.
            if (! engine.isPlaying())
                call (hooks.transportPlay);
        }
        else if (action == "pause")
            call (hooks.transportPause);
        else if (action == "stop")
            call (hooks.transportStop);
        else if (action == "record_arm")
            call (hooks.transportRecordArm);
        else if (action == "panic")
            call (hooks.transportPanic);
        else
            throw mcp::ToolError (("Unknown action: " + action).toStdString());
    }
} // namespace

// The positions have a gap (68, 69, 79, 80), so each number is written beside its tool and can't
// be derived from the order of the list.
std::vector<CataloguedTool> makeTransportTools (McpToolContext& service)
{
    return {{68, makeTransportTool (service)},
            {69, makeMetronomeTool (service)},
            {79, makeTempoTool (service)},
            {80, makeSignatureTool (service)}};
}

// The handler opens no project edit and takes no expectedGeneration; it runs the hook and reports
// what the transport looks like afterwards.
mcp::ToolDefinition makeTransportTool (McpToolContext& service)
{
    const auto properties =
        makeJsonObject ({{"action", mcp::makeStringEnumProperty ({"play", "pause", "stop", "record_arm", "panic"})}});

    return {.name = "qo_transport",
            .title = "Control Transport",
            .description =
                "Drive the transport as the footer buttons do: \"play\" starts playback and honours the active "
                "playback target (pattern, sequence or song), \"pause\" pauses, \"stop\" stops and resets the "
                "playhead, \"record_arm\" toggles REC, and \"panic\" kills all audio at once and changes no "
                "project data.",
            .inputSchema = mcp::makeObjectSchema (properties, {"action"}),
            .handler = [&service] (const juce::var& arguments)
            {
                // Compared exactly, as sent: a number becomes its decimal text.
                const auto action = requireProperty (arguments, "action").toString();
                // Must come before the answer is built: the transport state and generation below
                // are then read after the hook has returned. An unknown action throws here, so no
                // answer is made for it.
                runTransportAction (service.getHooks(), service.getEngine(), action);

                return makeJsonObject ({{"ok", true},
                                        {"modelGeneration", service.getSession().getModelGeneration()},
                                        {"transport", service.transportStateToJson()}});
            }};
}

// No property is required, and the handler checks neither the choices nor the gain ranges itself.
// It hands the whole argument object to the hook and turns a refusal into a tool error.
mcp::ToolDefinition makeMetronomeTool (McpToolContext& service)
{
    const auto properties =
        makeJsonObject ({{"division", mcp::makeStringEnumProperty ({"1/4", "1/8", "1/16"})},
                         {"type", mcp::makeStringEnumProperty ({"REC", "PLAY", "PLAY + REC", "NO METRONOME"})},
                         {"countIn", mcp::makeStringEnumProperty ({"4 BEATS", "8 BEATS", "NO COUNT IN"})},
                         {"barAccent", makeAccentProperty ("bar")},
                         {"quarterAccent", makeAccentProperty ("1/4")},
                         {"eighthAccent", makeAccentProperty ("1/8")},
                         {"sixteenthAccent", makeAccentProperty ("1/16")},
                         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    return {
        .name = "qo_set_metronome",
        .title = "Set Metronome",
        .description = "Configure the desktop metronome that PLAY and REC use: its division (the note value of a "
                       "click), when it sounds (type), the count-in, and the accent gains of bar, 1/4, 1/8 and 1/16 "
                       "clicks, normalised 0.0 to 1.0. Every argument is optional; those left out keep their values. "
                       "Undoable as \"Change METRONOME settings\".",
        .inputSchema = mcp::makeObjectSchema (properties),
        .handler = [&service] (const juce::var& arguments)
        {
            // Placed first, so a generation mismatch can stop the call before the hook is asked to
            // change anything.
            service.checkExpectedGeneration (arguments);
            const auto& hooks = service.getHooks();

            // Unlike the transport hooks, an unset hook is an error here, because the tool's
            // answer comes from the hook itself.
            if (! hooks.setMetronomeSettings)
                throw mcp::ToolError ("Metronome settings are not available in this host");

            auto answer = hooks.setMetronomeSettings (arguments);

            // The default is false, so an answer that lacks "ok" counts as a refusal.
            if (! static_cast<bool> (answer.getProperty ("ok", false)))
            {
                // A missing "error" yields a void var, whose text is empty; the general message
                // then takes its place.
                const auto error = answer.getProperty ("error", {}).toString();
                throw mcp::ToolError (error.isNotEmpty() ? error.toStdString() : "Metronome settings were rejected");
            }

            return answer;
        }};
}

// The bounds 30 and 320 stand in the schema, in the description and in the handler's own check.
// Change them together, or callers are told a range that the handler does not keep.
mcp::ToolDefinition makeTempoTool (McpToolContext& service)
{
    const auto properties = makeJsonObject ({{"bpm", mcp::makeNumberProperty (30.0, 320.0)},
                                             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    return {.name = "qo_set_tempo",
            .title = "Set Tempo",
            .description = "Set the sequencer tempo in BPM, 30 to 320. Undoable as \"Change TEMPO\".",
            .inputSchema = mcp::makeObjectSchema (properties, {"bpm"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                // Read before the edit starts, so a missing or out-of-range bpm opens no edit
                // step.
                const auto bpm = requireNumberInRange (arguments, "bpm", 30.0, 320.0);
                auto& session = service.getSession();
                auto& engine = service.getEngine();

                // The callback refers to locals of this handler. That holds because its result is
                // returned from this very call, while those locals are still alive.
                return service.runProjectEdit ("Change TEMPO",
                                               [&]
                                               {
                                                   // A refusal is thrown from inside the callback, so
                                                   // it passes through runProjectEdit on its way out.
                                                   if (! session.setTempo (engine, bpm))
                                                       throw mcp::ToolError ("Tempo change was rejected");

                                                   // The tempo is read back from the engine, so the
                                                   // answer tells what is in force and not merely what
                                                   // was asked for.
                                                   return makeJsonObject (
                                                       {{"ok", true},
                                                        {"modelGeneration", session.getModelGeneration()},
                                                        {"tempoBpm", engine.getTempoBpm()}});
                                               });
            }};
}

// Validation has two stages: each number must lie in 1 to 16, then the pair must be a supported
// signature. 9/8, for example, passes both range checks and is left to the pair check.
mcp::ToolDefinition makeSignatureTool (McpToolContext& service)
{
    const auto properties =
        makeJsonObject ({{"numerator", mcp::makeIntegerProperty (1, 16, "Time signature numerator")},
                         {"denominator", mcp::makeIntegerProperty (1, 16, "Time signature denominator")},
                         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    return {
        .name = "qo_set_signature",
        .title = "Set Time Signature",
        .description = "Set the sequencer transport's time signature. Supported values: 4/4, 3/4, 5/4, 6/8 and 7/8. "
                       "Undoable as \"Change SIGNATURE\".",
        .inputSchema = mcp::makeObjectSchema (properties, {"numerator", "denominator"}),
        .handler = [&service] (const juce::var& arguments)
        {
            service.checkExpectedGeneration (arguments);
            // The range check comes before the cast, so the narrowing to int can't lose anything.
            const auto numerator = static_cast<int> (requireIntegerInRange (arguments, "numerator", 1, 16));
            const auto denominator = static_cast<int> (requireIntegerInRange (arguments, "denominator", 1, 16));

            // Checked ahead of the edit, so an unsupported pair leaves the project and its undo
            // history alone.
            if (! sequencer::isValidTimeSignature (numerator, denominator))
                throw mcp::ToolError ("signature must be 4/4, 3/4, 7/8, 5/4, or 6/8");

            auto& session = service.getSession();
            auto& engine = service.getEngine();
            // The name must be made before the edit runs: afterwards the engine would report the
            // new signature, and the old one would be lost from the text.
            const auto stepName = "Change SIGNATURE " +
                                  formatSignature (engine.getSignatureNumerator(), engine.getSignatureDenominator()) +
                                  " to " + formatSignature (numerator, denominator);

            return service.runProjectEdit (stepName,
                                           [&]
                                           {
                                               if (! session.setTimeSignature (engine, numerator, denominator))
                                                   throw mcp::ToolError ("Signature change was rejected");

                                               // Read back once after the change, so the two
                                               // numbers and the formatted text in the answer agree
                                               // with each other.
                                               const auto newNumerator = engine.getSignatureNumerator();
                                               const auto newDenominator = engine.getSignatureDenominator();
                                               return makeJsonObject (
                                                   {{"ok", true},
                                                    {"modelGeneration", session.getModelGeneration()},
                                                    {"signatureNumerator", newNumerator},
                                                    {"signatureDenominator", newDenominator},
                                                    {"signature", formatSignature (newNumerator, newDenominator)}});
                                           });
        }};
}

} // namespace qo::desktop
