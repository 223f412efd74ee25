/*
 * Builds the MCP tools that read one pad and edit its playback settings, chop cues, name and
 * contents. Each factory returns a definition whose handler turns JSON arguments into checked
 * domain values. The editing handlers share one order: the expected generation is checked first,
 * then addresses and values are read and refused if wrong, and only then does runProjectEdit open
 * a named step and call the session. Inside the step, a false from the session goes to
 * requireApplied, and the answer is built after the change, so it shows the new state. The read
 * tool skips the generation check and the edit step.
 */
#include "desktop/mcp/tools/pads/PadToolParts.h"

namespace qo::desktop::pad_tools
{
namespace
{
    // The schema tells the client the range, while the handlers check the same 0 to 1 again with
    // requireNumberInRange. A change of range has to be made in both places.
    juce::var fractionProperty (const char* description)
    {
        return mcp::makeNumberProperty (0.0, 1.0, description);
    }

    /** Reads the cue list of a chop tool: an array of at most 64 numbers, each in [0, 1). */
    std::vector<double> readCuePositions (const juce::var& arguments)
    {
        // The code after each refuse call relies on refuse not returning: the loop below
        // dereferences items without a second null test.
        const auto& value = requireProperty (arguments, "cuePositionsNormalized");
        const auto* items = value.getArray();

        if (items == nullptr)
            refuse ("cuePositionsNormalized must be an array");

        // Only the upper count is limited here. An empty array passes and gives an empty list,
        // which is left to normalizeChopCuePositions.
        if (items->size() > domain::maxChopCues)
            refuse ("Too many chop cue positions");

        std::vector<double> positions;

        for (const auto& item : *items)
        {
            // A juce::var converts strings and booleans to a double without complaint, so "0.5" or
            // true would slip through as a number. The type is therefore tested before the cast.
            if (! (item.isInt() || item.isInt64() || item.isDouble()))
                refuse ("Every chop cue position must be numeric");

            const auto position = static_cast<double> (item);

            // Written as a negated range test so that NaN, for which both comparisons are false,
            // is refused too. 0.0 is accepted and 1.0 is not, since a cue at the very end of the
            // file would have nothing after it.
            if (! (position >= 0.0 && position < 1.0))
                refuse ("Every chop cue position must be >= 0 and < 1");

            // Positions keep the order and the duplicates of the request; nothing is sorted or
            // merged at this point.
            positions.push_back (position);
        }

        return positions;
    }

    // Reads the optional creation mode. No value means the argument was absent, which lets the
    // caller keep the mode the pad already has, whereas an argument that is present but unknown is
    // refused and never falls back.
    std::optional<domain::ChopCreationMode> readCreationMode (const juce::var& arguments)
    {
        if (! hasJsonProperty (arguments, "creationMode"))
            return std::nullopt;

        const auto& value = arguments.getProperty ("creationMode", {});
        // A value of another type becomes an empty text, which matches none of the three modes and
        // so ends in the refusal below. The comparison is case sensitive: "Split" is refused.
        const auto text = value.isString() ? value.toString() : juce::String();

        if (text == "manual")
            return domain::ChopCreationMode::manual;
        if (text == "split")
            return domain::ChopCreationMode::split;
        if (text == "detect")
            return domain::ChopCreationMode::detect;

        // The function ends here without a return value, which is sound only because refuse does
        // not come back.
        refuse ("creationMode must be manual, split, or detect");
    }

    // The one tool here marked readOnly. It takes no expectedGeneration and opens no edit step, so
    // calling it adds nothing to the undo history.
    mcp::ToolDefinition makeGetPadTool (McpToolContext& service)
    {
        auto* properties = new juce::DynamicObject();
        // The var takes a counted reference to the object and keeps it alive; the raw pointer is
        // used only to fill it while the holder exists.
        juce::var holder (properties);
        addPadAddressProperties (*properties);

        return {.name = "qo_get_pad",
                .title = "Get Pad Details",
                .description = "Read the full playback state of one pad: its sample, trigger mode, pitch, region, "
                               "ADSR, loop, chop cues, the instrument or MIDI instrument it plays, and the state "
                               "of its mixer channel.",
                .inputSchema = mcp::makeObjectSchema (holder, {"groupIndex", "padIndex"}),
                .readOnly = true,
                .handler = [&service] (const juce::var& arguments)
                {
                    // The pad index is read first, so its refusal wins when both are wrong.
                    const auto pad = static_cast<int> (requireIntegerInRange (arguments, "padIndex", 1, 16));
                    const auto group = static_cast<int> (requireIntegerInRange (arguments, "groupIndex", 1, 8));
                    // The pad returned here is not used, as padToJson looks it up again by the
                    // same 1-based group and pad numbers.
                    service.requirePad (group, pad);
                    return service.padToJson (group, pad);
                }};
    }

    // Sets the pitch and, unlike the other editing tools here, answers with a short object rather
    // than the whole pad from padResult.
    mcp::ToolDefinition makePitchTool (McpToolContext& service)
    {
        return {.name = "qo_set_pad_pitch",
                .title = "Set Pad Pitch",
                .description = "Set a pad's pitch in semitones, -24 to 24. The pad must have a sample. Undoable as "
                               "\"Change PITCH\".",
                .inputSchema = makePadSchema (
                    {{"semitones", mcp::makeIntegerProperty (-24, 24, "Pitch offset in semitones")}}, {"semitones"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // Comes before anything else is read, so a call based on an outdated project
                    // is refused for that reason even when its other arguments are wrong as well.
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    const auto semitones = static_cast<int> (requireIntegerInRange (arguments, "semitones", -24, 24));
                    // Checked before the step is opened, so a pad without a sample is refused with
                    // no edit begun.
                    requirePadSample (service, address);

                    // The lambda captures locals by reference and its result is returned directly,
                    // so it has to run before this handler returns. The same holds for the other
                    // edit steps below.
                    return service.runProjectEdit (
                        "Change PITCH",
                        [&]
                        {
                            // The value has already passed the range check, so the clamp leaves it
                            // as it is, and pitchSemitones below reports the same number that went
                            // to the session.
                            requireApplied (
                                service.getSession().setPadPitch (address.id(), juce::jlimit (-24, 24, semitones)),
                                "Pitch change was rejected");
                            // The generation is read after setPadPitch has returned, so the client
                            // receives the number that belongs to the edited project and can send
                            // it as expectedGeneration with its next call.
                            return makeJsonObject ({{"ok", true},
                                                    {"modelGeneration", service.getSession().getModelGeneration()},
                                                    {"groupIndex", address.group},
                                                    {"padIndex", address.pad},
                                                    {"pitchSemitones", semitones}});
                        });
                }};
    }

    // Switches between the two trigger modes. The rule that an active loop needs GATE is not
    // tested in the handler; it rests with setPadTriggerMode, whose false becomes the refusal
    // message.
    mcp::ToolDefinition makeTriggerModeTool (McpToolContext& service)
    {
        return {.name = "qo_set_pad_trigger_mode",
                .title = "Set Pad Trigger Mode",
                .description = "Set a sampled pad's trigger mode to one_shot or gate. SHOT is refused while an active "
                               "loop requires GATE. Answers the pad after the edit. Undoable as \"Change TYPE\".",
                .inputSchema = makePadSchema ({{"triggerMode", mcp::makeStringEnumProperty ({"one_shot", "gate"})}},
                                              {"triggerMode"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    requirePadSample (service, address);
                    const auto mode = requireString (arguments, "triggerMode");

                    // The schema's enum only informs the client, so the text is compared again
                    // here. Without this test, an unknown word would be taken for one_shot below.
                    if (mode != "gate" && mode != "one_shot")
                        refuse ("triggerMode must be one_shot or gate");

                    // Only two words get this far, so not being gate means one_shot.
                    const auto gate = mode == "gate";
                    // The step name uses the words GATE and SHOT rather than the argument's
                    // spelling: "one_shot" gives "Change TYPE to SHOT for " followed by the pad's
                    // label.
                    const auto step =
                        "Change TYPE to " + juce::String (gate ? "GATE" : "SHOT") + " for " + address.label();

                    return service.runProjectEdit (step,
                                                   [&]
                                                   {
                                                       requireApplied (
                                                           service.getSession().setPadTriggerMode (
                                                               address.id(), gate ? domain::SampleTriggerMode::gate
                                                                                  : domain::SampleTriggerMode::oneShot),
                                                           "Trigger mode change was rejected");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Replaces the whole envelope at once. All five values are required, so a client that wants to
    // change one has to send the other four as well, or the call is refused.
    mcp::ToolDefinition makeAdsrTool (McpToolContext& service)
    {
        return {.name = "qo_set_pad_adsr",
                .title = "Set Pad ADSR",
                .description = "Set a sampled pad's ADSR envelope: the attack, decay and release durations as "
                               "fractions of the played length, and the attack and sustain levels, each 0 to 1. "
                               "attackFraction + decayFraction + releaseFraction must be at most 1. Answers the pad "
                               "after the edit. Undoable as \"Change ADSR\".",
                .inputSchema = makePadSchema (
                    {{"attackFraction", fractionProperty ("Attack duration fraction")},
                     {"attackLevel", mcp::makeNumberProperty (0.0, 1.0)},
                     {"decayFraction", fractionProperty ("Decay duration fraction")},
                     {"sustainLevel", mcp::makeNumberProperty (0.0, 1.0)},
                     {"releaseFraction", fractionProperty ("Release duration fraction")}},
                    {"attackFraction", "attackLevel", "decayFraction", "sustainLevel", "releaseFraction"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    requirePadSample (service, address);
                    domain::AdsrEnvelope envelope;
                    // The three fractions are shares of the played length and compete for the same
                    // total, while the two levels are independent of them and of each other.
                    envelope.attackFraction = requireNumberInRange (arguments, "attackFraction", 0.0, 1.0);
                    envelope.attackLevel = requireNumberInRange (arguments, "attackLevel", 0.0, 1.0);
                    envelope.decayFraction = requireNumberInRange (arguments, "decayFraction", 0.0, 1.0);
                    envelope.sustainLevel = requireNumberInRange (arguments, "sustainLevel", 0.0, 1.0);
                    envelope.releaseFraction = requireNumberInRange (arguments, "releaseFraction", 0.0, 1.0);

                    // Catches what the single range checks cannot. Fractions of 0.5, 0.4 and 0.3
                    // each lie within 0 to 1 but add up to 1.2, so the envelope is refused before
                    // a step is opened.
                    if (! envelope.isValid())
                        refuse ("ADSR is invalid; attackFraction + decayFraction + releaseFraction must be <= 1");

                    return service.runProjectEdit ("Change ADSR for " + address.label(),
                                                   [&]
                                                   {
                                                       requireApplied (
                                                           service.getSession().setPadAdsr (address.id(), envelope),
                                                           "ADSR change was rejected");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Sets both ends of the region together, since the rule that start lies below end can only be
    // checked on the pair.
    mcp::ToolDefinition makeRegionTool (McpToolContext& service)
    {
        return {.name = "qo_set_pad_region",
                .title = "Set Pad Region",
                .description = "Set a sampled pad's START and END region as normalised positions of the whole "
                               "source file (0 to 1, start lower than end). Answers the pad after the edit. "
                               "Undoable as \"Change REGION\".",
                .inputSchema = makePadSchema ({{"startNormalized", fractionProperty ("Region start")},
                                               {"endNormalized", fractionProperty ("Region end")}},
                                              {"startNormalized", "endNormalized"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    requirePadSample (service, address);
                    domain::SampleRegion region;
                    region.startNormalized = requireNumberInRange (arguments, "startNormalized", 0.0, 1.0);
                    region.endNormalized = requireNumberInRange (arguments, "endNormalized", 0.0, 1.0);

                    // Equal ends are refused as well, because 0.5 to 0.5 would be an empty region.
                    // The negated form also refuses a NaN, which compares false with everything.
                    if (! (region.startNormalized < region.endNormalized))
                        refuse ("Region is invalid; startNormalized must be lower than endNormalized");

                    return service.runProjectEdit ("Change REGION for " + address.label(),
                                                   [&]
                                                   {
                                                       requireApplied (
                                                           service.getSession().setPadRegion (address.id(), region),
                                                           "Region change was rejected");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Replaces the cue list of a pad. The positions sent are a request: the stored cues are what
    // normalizeChopCuePositions makes of them for this sample's length, so a client should read
    // them back from the answer.
    mcp::ToolDefinition makeChopTool (McpToolContext& service)
    {
        auto* cueItem = new juce::DynamicObject();
        cueItem->setProperty ("type", "number");
        cueItem->setProperty ("minimum", 0.0);
        // JSON Schema's maximum includes the bound itself, whereas readCuePositions demands less
        // than 1, so the schema names a value just below it.
        cueItem->setProperty ("maximum", 0.999999);
        cueItem->setProperty ("description", "A cue position");
        auto* cues = new juce::DynamicObject();
        // Holds the array schema while it is being filled and is then passed on as the property's
        // value. The cueItem object gets its owner when it is wrapped in a var for "items".
        juce::var cuesHolder (cues);
        cues->setProperty ("type", "array");
        cues->setProperty ("items", juce::var (cueItem));
        cues->setProperty ("maxItems", domain::maxChopCues);
        cues->setProperty ("description",
                           "Cue positions as fractions of the whole source file; sorted positions are preferred, and "
                           "0.0 should be included for cue 1, which is otherwise inserted when needed");

        return {.name = "qo_set_pad_chop",
                .title = "Set Pad Chop Cues",
                .description = "Set the non-destructive CHOP/SLICES cue points of a sampled pad. "
                               "cuePositionsNormalized is measured against the full source file, and the values are "
                               "sanitised to the pad's safe slice spacing. Answers the pad after the edit. Undoable "
                               "as \"Set CHOP\".",
                .inputSchema =
                    makePadSchema ({{"creationMode", mcp::makeStringEnumProperty ({"manual", "split", "detect"})},
                                    {"cuePositionsNormalized", cuesHolder}},
                                   {"cuePositionsNormalized"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    // The sample as it stands before the edit serves three times: its length for
                    // normalising, its creation mode as the default, and its chop for the
                    // comparison inside the step.
                    const auto sample = requirePadSample (service, address);
                    const auto positions = readCuePositions (arguments);
                    // The length in samples is needed because positions are fractions, and the
                    // smallest spacing between slices depends on how many samples a fraction
                    // covers.
                    auto chop = domain::normalizeChopCuePositions (positions, sample.metadata.lengthInSamples);
                    // Set after normalising, as that call returns a complete new chop. When the
                    // argument is absent, the pad's present mode is kept.
                    chop.creationMode = readCreationMode (arguments).value_or (sample.chop.creationMode);

                    if (! chop.isValid())
                        refuse ("Chop cue points are invalid after sanitization");

                    // The count is that of the normalised cues, which may differ from the number
                    // sent: two positions, 0.25 and 0.5, become three cues when the missing 0.0 is
                    // inserted.
                    const auto step = "Set CHOP to " + juce::String (chop.cueCount) + " slices for " + address.label();

                    return service.runProjectEdit (step,
                                                   [&]
                                                   {
                                                       // A chop equal to the stored one skips the setter
                                                       // and is answered as a success, so repeating a call
                                                       // cannot end in the rejection message.
                                                       if (! (chop == sample.chop))
                                                           requireApplied (
                                                               service.getSession().setPadChop (address.id(), chop),
                                                               "CHOP change was rejected");

                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Works on pads of any kind: there is no requirePadSample here, so an instrument pad can be
    // cleared as well as a sampled one. The answer shows the pad after the reset.
    mcp::ToolDefinition makeClearPadTool (McpToolContext& service)
    {
        return {.name = "qo_clear_pad",
                .title = "Clear Pad",
                .description = "Reset a pad to its default empty state: its source, mix and insert effects.",
                .inputSchema = makePadSchema ({}, {}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);

                    return service.runProjectEdit ("Clear " + address.label(),
                                                   [&]
                                                   {
                                                       requireApplied (service.getSession().clearPad (address.id()),
                                                                       "Failed to clear pad");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Copies between two addresses, which may lie in different groups. Neither pad has to hold a
    // sample, since instrument and MIDI pads can be copied too.
    mcp::ToolDefinition makeCopyPadSourceTool (McpToolContext& service)
    {
        // Built by hand because the tool has two addresses under their own names instead of the
        // usual groupIndex and padIndex. The handler checks expectedGeneration, so it is listed
        // here, but it stays out of the required names and is optional.
        const auto properties =
            makeJsonObject ({{"sourceGroupIndex", mcp::makeIntegerProperty (1, 8, "Group 1-8 of the pad copied from")},
                             {"sourcePadIndex", mcp::makeIntegerProperty (1, 16, "Pad 1-16 copied from")},
                             {"targetGroupIndex", mcp::makeIntegerProperty (1, 8, "Group 1-8 of the pad copied to")},
                             {"targetPadIndex", mcp::makeIntegerProperty (1, 16, "Pad 1-16 copied to")},
                             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = "qo_copy_pad_source",
                .title = "Copy Pad Source",
                .description = "Copy a pad onto another pad with its source, playback settings, CHOP/SLICES cues and "
                               "pad insert effects. For a VST instrument pad the shared instance assignment is "
                               "copied; for a MIDI instrument pad its routing and root note.",
                .inputSchema = mcp::makeObjectSchema (
                    properties, {"sourceGroupIndex", "sourcePadIndex", "targetGroupIndex", "targetPadIndex"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    // The property names given here must match those of the schema above. The
                    // source is read first, so its refusal wins when both addresses are wrong.
                    const auto source = readPadAddress (arguments, "sourceGroupIndex", "sourcePadIndex");
                    const auto target = readPadAddress (arguments, "targetGroupIndex", "targetPadIndex");
                    // Read once, before the step opens, and passed for both generation arguments,
                    // as source and target belong to the same session.
                    const auto generation = service.getSession().getModelGeneration();

                    return service.runProjectEdit (
                        "Copy pad from " + source.label() + " to " + target.label(),
                        [&]
                        {
                            requireApplied (
                                service.getSession().copyPadSource (source.id(), target.id(), generation, generation),
                                "Failed to copy pad source");
                            // The answer describes the target, the pad that has changed.
                            return padResult (service, target);
                        });
                }};
    }

    // Changes only the display name, so it does not ask for a sample.
    mcp::ToolDefinition makeRenamePadTool (McpToolContext& service)
    {
        return {.name = "qo_rename_pad",
                .title = "Rename Pad",
                .description = "Give a pad a custom display name (trimmed of white space at both ends).",
                .inputSchema = makePadSchema ({{"name", mcp::makeStringProperty()}}, {"name"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    // Trimmed before the test for emptiness, so a name made of spaces alone is
                    // refused rather than stored as blank.
                    const auto name = requireString (arguments, "name").trim();

                    if (name.isEmpty())
                        refuse ("name cannot be empty");

                    // Upper case is for the step name only. For " kick " the step ends in "KICK",
                    // while the session is given "kick".
                    return service.runProjectEdit ("Rename " + address.label() + " to " + name.toUpperCase(),
                                                   [&]
                                                   {
                                                       requireApplied (
                                                           service.getSession().renamePad (address.id(), name),
                                                           "Failed to rename pad");
                                                       return padResult (service, address);
                                                   });
                }};
    }
} // namespace

// The handlers keep a reference to the service, so it has to outlive the returned tools.
std::vector<CataloguedTool> makePadParameterTools (McpToolContext& service)
{
    // The numbers are catalogue positions and are written out for each tool, so the order of this
    // list does not decide them. They are not contiguous, and a new tool needs a position of its
    // own.
    return {
        {56, makeClearPadTool (service)}, {57, makeCopyPadSourceTool (service)}, {58, makeRenamePadTool (service)},
        {66, makeGetPadTool (service)},   {120, makePitchTool (service)},        {121, makeTriggerModeTool (service)},
        {122, makeAdsrTool (service)},    {123, makeRegionTool (service)},       {124, makeChopTool (service)}};
}

} // namespace qo::desktop::pad_tools
