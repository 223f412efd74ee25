/*
 * Builds the tools that read, create, update, duplicate, delete, clear and double a sequencer
 * pattern. An editing handler first checks the expected generation, then reads its arguments, and
 * only then calls the session inside `runSequencerEdit`, so a bad argument is refused before the
 * edit begins. Create and update share one path: `readPatternSettings` collects the given
 * settings, `checkSignaturePair` tests the signature they would lead to, and
 * `applyPatternSettings` passes them to the session one by one. Session calls answer with a bool,
 * which `require` turns into a tool error.
 */
#include "desktop/mcp/tools/patterns/PatternTools.h"

#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/SequencerToolFields.h"
#include "runtime/ProjectSession.h"
#include "sequencer/TickRules.h"

#include <optional>
#include <utility>

namespace qo::desktop
{
namespace
{
    using namespace sequencer_tools;

    // Tells the caller which pairs are accepted, while `sequencer::isValidTimeSignature` decides.
    // A signature added there has to be added to this text and to the schema texts below.
    constexpr const char* signatureMessage = "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8";

    /** The settings a create or update call gives; absent ones stay untouched. */
    struct PatternSettings
    {
        // Absent and empty differ here: an update without a name leaves the name alone, an update
        // with an empty one calls the rename with empty text.
        std::optional<juce::String> name;
        // Counted from 1 as the caller sees it; `applyPatternSettings` subtracts 1 for the
        // session, so 1 to 8 become 0 to 7.
        std::optional<juce::int64> groupIndex;
        std::optional<juce::int64> bars;
        // The grid value that `parsePatternTimingGrid` makes of the timing name, passed on
        // unchanged to `setPatternQuantize`.
        std::optional<int> timing;
        std::optional<juce::int64> swingPercent;
        std::optional<juce::int64> humanizePercent;
        std::optional<juce::int64> probabilityPercent;
        // The two halves are independent: a call may give one of them, and `completedSignature`
        // fills in the other.
        std::optional<juce::int64> signatureNumerator;
        std::optional<juce::int64> signatureDenominator;

        // One half is enough to count as a signature change, so callers must complete the pair
        // before using it.
        bool givesSignature() const { return signatureNumerator.has_value() || signatureDenominator.has_value(); }

        /** The given half of the signature, the other taken from `numerator` / `denominator`. */
        std::pair<int, int> completedSignature (int numerator, int denominator) const
        {
            // With 4/4 passed in, a lone numerator of 3 gives 3/4, and a lone numerator of 7 gives
            // 7/4, which is not among the accepted signatures. Both halves were read within 1 to
            // 16, so the casts lose nothing.
            return {static_cast<int> (signatureNumerator.value_or (numerator)),
                    static_cast<int> (signatureDenominator.value_or (denominator))};
        }
    };

    /** Reads and checks every setting in the tools' order; the first failure is thrown. */
    PatternSettings readPatternSettings (const juce::var& arguments)
    {
        PatternSettings settings;
        settings.name = optionalString (arguments, "name");
        settings.groupIndex = optionalIntegerInRange (arguments, "groupIndex", 1, 8);
        settings.bars = optionalIntegerInRange (arguments, "bars", 1, 64);

        // Parsed only when present, so an absent timing leaves the optional empty and the
        // pattern's grid untouched.
        if (hasJsonProperty (arguments, "timing"))
            settings.timing = parsePatternTimingGrid (arguments, "timing");

        settings.swingPercent = optionalIntegerInRange (arguments, "swingPercent", 50, 75);
        settings.humanizePercent = optionalIntegerInRange (arguments, "humanizePercent", 0, 99);
        settings.probabilityPercent = optionalIntegerInRange (arguments, "probabilityPercent", 0, 99);
        // The range is only a first filter for each half. Whether the two form an accepted
        // signature is left to `checkSignaturePair`, since it depends on what fills a missing
        // half.
        settings.signatureNumerator = optionalIntegerInRange (arguments, "signatureNumerator", 1, 16);
        settings.signatureDenominator = optionalIntegerInRange (arguments, "signatureDenominator", 1, 16);
        return settings;
    }

    // Called before the edit starts, with the signature that a missing half would come from. A bad
    // pair is thus refused with the full list of accepted ones and before a pattern is created or
    // changed, not halfway through `applyPatternSettings`.
    void checkSignaturePair (const PatternSettings& settings, int numerator, int denominator)
    {
        // Without a given half there is nothing to test; the signature the pattern already has is
        // not questioned.
        if (! settings.givesSignature())
            return;

        const auto [completedNumerator, completedDenominator] = settings.completedSignature (numerator, denominator);

        if (! sequencer::isValidTimeSignature (completedNumerator, completedDenominator))
            throw mcp::ToolError (signatureMessage);
    }

    // Throws on the first refused session call, so the calls after it in the same edit are not
    // made. `refusal` is the text the caller of the tool gets, which is why each use names its own
    // operation.
    void require (bool applied, const char* refusal)
    {
        if (! applied)
            throw mcp::ToolError (refusal);
    }

    /**
        Applies the given settings in the fixed order group, bars, timing, swing, humanize,
        probability, signature: bars before the signature, so a signature whose shortest
        pattern is two bars raises a one-bar pattern. The signature's missing half comes from
        `fallbackSignature` at that moment.
    */
    template <typename FallbackSignature>
    void applyPatternSettings (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                               std::uint64_t patternId, const PatternSettings& settings,
                               const FallbackSignature& fallbackSignature)
    {
        // The session counts groups from 0, so "groupIndex" 1 becomes 0 and 8 becomes 7.
        if (settings.groupIndex)
            require (session.setPatternGroup (engine, patternId, static_cast<int> (*settings.groupIndex) - 1),
                     "Pattern group change was rejected");
        if (settings.bars)
            require (session.setPatternBars (engine, patternId, static_cast<int> (*settings.bars)),
                     "Pattern bars change was rejected");
        if (settings.timing)
            require (session.setPatternQuantize (engine, patternId, *settings.timing),
                     "Pattern timing change was rejected");
        if (settings.swingPercent)
            require (session.setPatternSwing (engine, patternId, static_cast<int> (*settings.swingPercent)),
                     "Pattern swing change was rejected");
        if (settings.humanizePercent)
            require (session.setPatternHumanize (engine, patternId, static_cast<int> (*settings.humanizePercent)),
                     "Pattern humanize change was rejected");
        if (settings.probabilityPercent)
            require (session.setPatternProbability (engine, patternId, static_cast<int> (*settings.probabilityPercent)),
                     "Pattern probability change was rejected");

        // The session takes whole signatures only, so a lone half is completed here first. When
        // both halves are given, the fallback is still called but its values go unused.
        if (settings.givesSignature())
        {
            const auto [numerator, denominator] = fallbackSignature();
            const auto [completedNumerator, completedDenominator] =
                settings.completedSignature (numerator, denominator);
            require (session.setPatternSignature (engine, patternId, completedNumerator, completedDenominator),
                     "Pattern signature change was rejected");
        }
    }

    /** The "properties" members of the pattern settings, in the tools' order, after `first`. */
    juce::var patternSettingsProperties (std::initializer_list<std::pair<juce::Identifier, juce::var>> first,
                                         bool describeDefaults)
    {
        // `first` goes in ahead of the shared settings, which puts "patternId" at the head of the
        // update tool's list.
        auto properties = makeJsonObject (first);
        // Points into the object that `properties` holds, so what is set through it below is part
        // of the returned value.
        auto* object = properties.getDynamicObject();
        // Adds the default only for the create tool: "Pad group 1-8" becomes "Pad group 1-8;
        // default the active group". In an update an absent field keeps its present value, so
        // naming a default there would mislead.
        const auto withDefault = [describeDefaults] (const juce::String& text, const juce::String& fallback)
        { return describeDefaults ? text + "; default " + fallback : text; };

        object->setProperty ("name", mcp::makeStringProperty());
        object->setProperty ("groupIndex", groupIndexProperty (withDefault ("Pad group 1-8", "the active group")));
        // This limit and the ones below repeat those in `readPatternSettings`, which does the
        // actual refusing. A range changed in one place only would make the schema promise
        // something else than the handler accepts.
        object->setProperty ("bars", mcp::makeIntegerProperty (1, 64, withDefault ("Length in bars", "the engine's")));
        object->setProperty ("timing", makeGridNameSchema());
        object->setProperty ("swingPercent", mcp::makeIntegerProperty (50, 75, "Swing in percent; 50 is straight"));
        object->setProperty ("humanizePercent", mcp::makeIntegerProperty (0, 99, "Humanize in percent"));
        object->setProperty (
            "probabilityPercent",
            mcp::makeIntegerProperty (0, 99,
                                      "Legacy whole-pattern probability in percent; the probability of one pad row "
                                      "(PAD PROP) is set with qo_set_pad_phrase_probability"));
        object->setProperty (
            "signatureNumerator",
            mcp::makeIntegerProperty (1, 16, "Signature numerator; the signature must be 4/4, 3/4, 7/8, 5/4 or 6/8"));
        object->setProperty (
            "signatureDenominator",
            mcp::makeIntegerProperty (1, 16, "Signature denominator; the signature must be 4/4, 3/4, 7/8, 5/4 or 6/8"));
        object->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());
        return properties;
    }

    /** {"patternId", "expectedGeneration"}: the arguments of the tools that name one pattern. */
    juce::var patternIdOnlyProperties (const juce::String& description)
    {
        // Shared by the duplicate, delete and double tools. The generation is listed but not
        // required: their schemas name only "patternId" as mandatory.
        return makeJsonObject ({{"patternId", patternIdProperty (description)},
                                {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    }

    std::uint64_t requirePatternId (const juce::var& arguments)
    {
        // Starting at 1 keeps out 0, which the create and duplicate handlers treat as "no
        // pattern", and negative numbers, which the cast to an unsigned type would turn into huge
        // ids.
        return static_cast<std::uint64_t> (requireIntegerInRange (arguments, "patternId", 1, largestStoreId));
    }

    //==============================================================================
    mcp::ToolDefinition makeGetPatternTool (McpToolContext& service)
    {
        // The id is the only argument. This tool changes nothing, so unlike the editing ones it
        // takes no expected generation.
        const auto properties =
            makeJsonObject ({{"patternId", patternIdProperty ("A pattern id from qo_get_project_state")}});

        return {.name = "qo_get_pattern",
                .title = "Get Pattern Details",
                .description = "Read one pattern with all its pad phrases and their events, plus stepCount and "
                               "ticksPerStep for addressing steps with qo_set_step. Each pad row lists its "
                               "activeSteps: with a quantized timing the steps its events start on exactly, with "
                               "timing NO the nearest step of each event.",
                .inputSchema = mcp::makeObjectSchema (properties, {"patternId"}),
                .readOnly = true,
                .handler = [&service] (const juce::var& arguments)
                { return service.patternToJson (requirePatternId (arguments)); }};
    }

    // Creates the pattern and applies its settings within one edit, so both fall under the single
    // "Create PATTERN" undo step. The pattern has to exist first, because each setting is
    // addressed by the id that `createPattern` hands out.
    mcp::ToolDefinition makeCreatePatternTool (McpToolContext& service)
    {
        return {.name = "qo_create_pattern",
                .title = "Create Pattern",
                .description =
                    "Create a sequencer pattern and optionally set its group, bars, timing, swing, humanize, "
                    "legacy whole-pattern probability and signature (4/4, 3/4, 7/8, 5/4 or 6/8; 7/8 and 5/4 "
                    "patterns are at least two bars long). For the PAD PROP control, the probability of one "
                    "pad row, use qo_set_pad_phrase_probability. Returns the new pattern. Undoable as "
                    "\"Create PATTERN\".",
                .inputSchema = mcp::makeObjectSchema (patternSettingsProperties ({}, true)),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto settings = readPatternSettings (arguments);
                    // A new pattern counts as 4/4 for a missing half, and the fallback given to
                    // `applyPatternSettings` below must say the same. A lone "signatureNumerator"
                    // of 3 passes as 3/4, while a lone "signatureDenominator" of 8 would give 4/8
                    // and is refused.
                    checkSignaturePair (settings, 4, 4);

                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    return service.runSequencerEdit (
                        "Create PATTERN",
                        [&]
                        {
                            // Filled in by `createPattern`. It starts at 0, which is no valid id,
                            // so a call that reports success without handing out an id is refused
                            // as well.
                            std::uint64_t patternId = 0;
                            // An absent name is passed on as an empty one, so the session is
                            // called the same way in both cases.
                            const auto name = settings.name.value_or (juce::String());
                            require (session.createPattern (engine, name.toStdString(), patternId) && patternId != 0,
                                     "Pattern creation was rejected");
                            applyPatternSettings (session, engine, patternId, settings, [] { return std::pair{4, 4}; });
                            return service.patternToJson (patternId);
                        });
                }};
    }

    // Changes only what the call gives. The pattern is looked up before the edit, to refuse an
    // unknown id and to complete a half signature, and again inside it, because the earlier
    // settings may have altered the signature by then.
    mcp::ToolDefinition makeUpdatePatternTool (McpToolContext& service)
    {
        const auto properties =
            patternSettingsProperties ({{"patternId", patternIdProperty ("The pattern to update")}}, false);

        return {.name = "qo_update_pattern",
                .title = "Update Pattern",
                .description = "Update pattern metadata: name, group, bars, timing, swing, humanize, legacy "
                               "whole-pattern probability or signature; omitted fields keep their current values, "
                               "and an empty name gives the pattern its default name. A pattern with pad phrases "
                               "keeps its group. PAD PROP is set with qo_set_pad_phrase_probability. Undoable as "
                               "\"Edit PATTERN\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"patternId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto patternId = requirePatternId (arguments);
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();
                    const auto& patterns = engine.getPatternEngine();
                    // Used only until the edit starts. Session calls may change the engine's
                    // patterns, so the code inside the edit searches by id again and does not hold
                    // on to this pointer.
                    const auto* pattern = patterns.findPattern (patternId);

                    // Has to come before the signature check, which reads through the pointer.
                    if (pattern == nullptr)
                        throw mcp::ToolError ("Unknown patternId");

                    const auto settings = readPatternSettings (arguments);
                    // The missing half comes from the pattern itself: on a 7/8 pattern a lone
                    // "signatureNumerator" of 6 is tested as 6/8, whereas a lone 4 becomes 4/8 and
                    // is refused.
                    checkSignaturePair (settings, pattern->signatureNumerator, pattern->signatureDenominator);

                    return service.runSequencerEdit (
                        "Edit PATTERN",
                        [&]
                        {
                            // The name is handled here and not in `applyPatternSettings`, because
                            // a create call has already passed it to `createPattern`.
                            if (settings.name)
                                require (session.renamePattern (engine, patternId, settings.name->toStdString()),
                                         "Pattern rename was rejected");

                            // The pattern as it stands after the earlier settings, 4/4 if it went.
                            const auto currentSignature = [&patterns, patternId]
                            {
                                const auto* current = patterns.findPattern (patternId);
                                return current != nullptr
                                           ? std::pair{current->signatureNumerator, current->signatureDenominator}
                                           : std::pair{4, 4};
                            };

                            applyPatternSettings (session, engine, patternId, settings, currentSignature);
                            return service.patternToJson (patternId);
                        });
                }};
    }

    // Copies one pattern within a single edit. The source id is not looked up here, so an id the
    // session does not accept comes back as "Pattern duplicate was rejected".
    mcp::ToolDefinition makeDuplicatePatternTool (McpToolContext& service)
    {
        return {.name = "qo_duplicate_pattern",
                .title = "Duplicate Pattern",
                .description = "Duplicate an existing pattern with all its pad phrases and settings; returns the "
                               "new pattern. Undoable as \"Duplicate PATTERN\".",
                .inputSchema =
                    mcp::makeObjectSchema (patternIdOnlyProperties ("The pattern to duplicate"), {"patternId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto patternId = requirePatternId (arguments);
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    return service.runSequencerEdit (
                        "Duplicate PATTERN",
                        [&]
                        {
                            // Receives the id of the copy; as with creation, 0 means that none was
                            // made, even if the call reports success.
                            std::uint64_t copyId = 0;
                            require (session.duplicatePattern (engine, patternId, copyId) && copyId != 0,
                                     "Pattern duplicate was rejected");
                            // Answers with the copy, not the source, so the caller learns the new
                            // id for further edits.
                            return service.patternToJson (copyId);
                        });
                }};
    }

    // Removes one pattern and answers with the project state, since afterwards there is no pattern
    // left to describe. The state is read inside the edit, after the deletion, and so already
    // lacks it.
    mcp::ToolDefinition makeDeletePatternTool (McpToolContext& service)
    {
        return {.name = "qo_delete_pattern",
                .title = "Delete Pattern",
                .description = "Delete a pattern by id; it also leaves every sequence and the song. Returns the "
                               "whole project state, as qo_get_project_state does. Undoable as \"Delete PATTERN\".",
                .inputSchema = mcp::makeObjectSchema (patternIdOnlyProperties ("The pattern to delete"), {"patternId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto patternId = requirePatternId (arguments);
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    return service.runSequencerEdit ("Delete PATTERN",
                                                     [&]
                                                     {
                                                         require (session.deletePattern (engine, patternId),
                                                                  "Pattern delete was rejected");
                                                         return service.projectStateToJson();
                                                     });
                }};
    }

    // Offers two depths of clearing behind one flag: by default only the events go, and with
    // "resetDefaults" the settings are put back too. The pattern and its id remain in both cases,
    // so the answer can be read by the same id.
    mcp::ToolDefinition makeClearPatternTool (McpToolContext& service)
    {
        // The default values in this text are a description only; the ones really applied are
        // those of `session.clearPattern`, so a change there needs a change here.
        const auto properties = makeJsonObject (
            {{"patternId", patternIdProperty ("The pattern to clear")},
             {"resetDefaults",
              mcp::makeBooleanProperty ("Also restore the default settings: 2 bars, 4/4, 1/16, swing 50, humanize 0 "
                                        "and probability 0 (default false)")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = "qo_clear_pattern",
                .title = "Clear Pattern",
                .description = "Clear all events of a pattern, keeping its settings; with resetDefaults true it also "
                               "restores the default pattern settings (bars, signature, timing, swing, humanize and "
                               "probability). Returns the pattern after the edit. Undoable as \"Clear PATTERN\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"patternId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto patternId = requirePatternId (arguments);
                    // An absent flag counts as false without `requireBool` being asked. A flag
                    // that is present is always read by `requireBool`.
                    const bool resetDefaults =
                        hasJsonProperty (arguments, "resetDefaults") && requireBool (arguments, "resetDefaults");
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    return service.runSequencerEdit ("Clear PATTERN",
                                                     [&]
                                                     {
                                                         // Both calls share one refusal text, so the caller
                                                         // cannot tell from the message which kind of
                                                         // clearing was turned down.
                                                         require (resetDefaults
                                                                      ? session.clearPattern (engine, patternId)
                                                                      : session.clearPatternEvents (engine, patternId),
                                                                  "Pattern clear was rejected");
                                                         return service.patternToJson (patternId);
                                                     });
                }};
    }

    // Leaves the doubling to the session and answers with the pattern under its old id, as it is
    // changed in place. For example, a 2-bar pattern comes back with 4 bars and its events
    // repeated in bars 3 and 4.
    mcp::ToolDefinition makeDoublePatternTool (McpToolContext& service)
    {
        return {.name = "qo_double_pattern",
                .title = "Double Pattern",
                .description = "Double a pattern's length and repeat its current events in the new second half; "
                               "returns the pattern after the edit. Undoable as \"Double PATTERN\".",
                .inputSchema = mcp::makeObjectSchema (patternIdOnlyProperties ("The pattern to double"), {"patternId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto patternId = requirePatternId (arguments);
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    return service.runSequencerEdit ("Double PATTERN",
                                                     [&]
                                                     {
                                                         require (session.doublePattern (engine, patternId),
                                                                  "Pattern double was rejected");
                                                         return service.patternToJson (patternId);
                                                     });
                }};
    }
} // namespace

std::vector<CataloguedTool> makePatternTools (McpToolContext& service)
{
    // The number before each tool is its place in the catalogue. The places are not consecutive
    // (67, 103, then 108 to 112), so they are written out and do not follow from the order of this
    // list.
    return {{67, makeGetPatternTool (service)},     {103, makeCreatePatternTool (service)},
            {108, makeUpdatePatternTool (service)}, {109, makeDuplicatePatternTool (service)},
            {110, makeDeletePatternTool (service)}, {111, makeClearPatternTool (service)},
            {112, makeDoublePatternTool (service)}};
}

} // namespace qo::desktop
