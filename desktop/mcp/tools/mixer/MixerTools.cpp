/*
 * Changes level, pan, sends, mute and solo of one mixer channel as a partial update. The handler
 * reads the channel's present values, lays the given ones over a copy and writes the whole set
 * back if anything differs. Reading and writing switch over the same target kinds, so a new kind
 * needs a case in both. The field names must agree between the table for the step name, the reader
 * and the schema. The factory also appends the insert tools, so its caller gets one list.
 */
#include "desktop/mcp/tools/mixer/MixerTools.h"

#include "desktop/mcp/tools/mixer/MixerToolParts.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/MixerJson.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"

#include <array>

namespace qo::desktop
{
namespace
{
    using Kind = runtime::MixerInsertTarget::Kind;

    /** The six values a call may set, in the order they are read and named in the step. */
    struct MixField
    {
        const char* argument;
        const char* word;
    };

    // The size must equal the number of rows: a larger one would leave null names at the end,
    // which stepName would then look up.
    constexpr std::array<MixField, 6> mixFields{{{"levelDecibels", "LEVEL"},
                                                 {"pan", "PAN"},
                                                 {"sendALevel", "SEND A"},
                                                 {"sendBLevel", "SEND B"},
                                                 {"muted", "MUTE"},
                                                 {"soloed", "SOLO"}}};

    // Looks only at which fields are present, not at their values, as it runs before they are
    // read. Words follow the table, not the call: muted and levelDecibels give "Change LEVEL/MUTE
    // for" and the target's label.
    juce::String stepName (const juce::var& arguments, const runtime::MixerInsertTarget& target)
    {
        juce::StringArray words;

        for (const auto& field : mixFields)
            if (hasJsonProperty (arguments, field.argument))
                words.add (field.word);

        // "MIXER" stands in when no field is given; such a call is refused inside the edit.
        return "Change " + (words.isEmpty() ? juce::String ("MIXER") : words.joinIntoString ("/")) + " for " +
               mixerTargetLabel (target);
    }

    /** The channel's six values as they are now. */
    domain::MixState currentMix (McpToolContext& context, const runtime::MixerInsertTarget& target)
    {
        auto& session = context.getSession();

        switch (target.kind)
        {
        case Kind::pad:
        {
            const auto& mix = context.requirePad (target.padTrackId.group(), target.padTrackId.pad()).mix();
            // Copied value by value because a pad's mix holds more than these six. The list is
            // positional, so swapping the two sends would still compile.
            return {mix.levelDecibels, mix.pan, mix.sendALevel, mix.sendBLevel, mix.muted, mix.soloed};
        }
        case Kind::group:
            if (const auto* group = session.findGroup (target.groupId))
                return group->mix();
            throw mcp::ToolError ("Group target not found");
        case Kind::audioTrack:
            if (const auto* track = session.findAudioTrack (target.audioTrackId))
                return track->mix();
            throw mcp::ToolError ("Audio track target not found");
        case Kind::sendA:
            // Send A is return 0 and send B return 1, here and in applyMix.
            return session.getSendReturnMix (0);
        case Kind::sendB:
            return session.getSendReturnMix (1);
        case Kind::master:
            return session.getProject().masterMix();
        // A kind without a case ends here, before applyMix is asked to write to it.
        default:
            throw mcp::ToolError ("Unsupported mixer target");
        }
    }

    /** Reads each present value into `mix`, in the fields' order; whether any was present. */
    bool readMixFields (const juce::var& arguments, domain::MixState& mix)
    {
        bool any = false;
        // Writes only when the field is present, so an absent one keeps what the caller put into
        // mix beforehand.
        const auto number = [&] (const char* name, double minimum, double maximum, double& value)
        {
            if (hasJsonProperty (arguments, name))
            {
                // A throw here can leave earlier fields already changed in mix, but that is the
                // handler's own copy and nothing has reached the session yet.
                value = requireNumberInRange (arguments, name, minimum, maximum);
                any = true;
            }
        };
        const auto flag = [&] (const char* name, bool& value)
        {
            if (hasJsonProperty (arguments, name))
            {
                value = requireBool (arguments, name);
                any = true;
            }
        };

        // These bounds repeat those in the schema of makeMixerTools, so change both together.
        number ("levelDecibels", -96.0, 12.0, mix.levelDecibels);
        number ("pan", -1.0, 1.0, mix.pan);
        number ("sendALevel", 0.0, 1.0, mix.sendALevel);
        number ("sendBLevel", 0.0, 1.0, mix.sendBLevel);
        flag ("muted", mix.muted);
        flag ("soloed", mix.soloed);
        return any;
    }

    // Expects all six values filled in, since they replace the channel's present ones together.
    // False means the session refused or the kind has no case; the caller turns it into an error.
    bool applyMix (McpToolContext& context, const runtime::MixerInsertTarget& target, const domain::MixState& mix)
    {
        auto& session = context.getSession();

        switch (target.kind)
        {
        case Kind::pad:
        {
            // The pad keeps its output route; only the six values change.
            auto padMix = context.requirePad (target.padTrackId.group(), target.padTrackId.pad()).mix();
            padMix.levelDecibels = mix.levelDecibels;
            padMix.pan = mix.pan;
            padMix.sendALevel = mix.sendALevel;
            padMix.sendBLevel = mix.sendBLevel;
            padMix.muted = mix.muted;
            padMix.soloed = mix.soloed;
            return session.setPadTrackMix (target.padTrackId, padMix);
        }
        case Kind::group:
            return session.setGroupMix (target.groupId, mix);
        case Kind::audioTrack:
            return session.setAudioTrackMix (target.audioTrackId, mix);
        case Kind::sendA:
            return session.setSendReturnMix (0, mix);
        case Kind::sendB:
            return session.setSendReturnMix (1, mix);
        case Kind::master:
            return session.setMasterMix (mix);
        default:
            return false;
        }
    }

    juce::var setMixerChannel (McpToolContext& context, const juce::var& arguments)
    {
        context.checkExpectedGeneration (arguments);
        const auto target = context.parseMixerTarget (arguments);

        return context.runProjectEdit (stepName (arguments, target),
                                       [&]
                                       {
                                           // Kept unchanged beside the working copy for the
                                           // comparison below. With level -6 and pan 0, a call
                                           // giving pan 0.5 writes both -6 and 0.5 back, while a
                                           // call giving level -6 leaves the two equal and still
                                           // answers ok.
                                           const auto before = currentMix (context, target);
                                           auto mix = before;

                                           if (! readMixFields (arguments, mix))
                                               throw mcp::ToolError ("No mixer fields were provided");

                                           // Equal values make no session call: the generation stays.
                                           if (! (mix == before) && ! applyMix (context, target, mix))
                                               throw mcp::ToolError ("Mixer change was rejected");

                                           // The generation is read only after applyMix has had
                                           // its turn; mix is the set worked out here, not one
                                           // read back.
                                           return makeJsonObject (
                                               {{"ok", true},
                                                {"modelGeneration", context.getSession().getModelGeneration()},
                                                {"target", mixerTargetToJson (target)},
                                                {"mix", mixStateToJson (mix)}});
                                       });
    }
} // namespace

// The handler captures the context by reference, so the context must live as long as the tools do.
std::vector<CataloguedTool> makeMixerTools (McpToolContext& context)
{
    const auto properties =
        makeJsonObject ({{"target", mcp::makeMixerTargetSchema()},
                         {"levelDecibels", mcp::makeNumberProperty (-96.0, 12.0, "The channel level in dB")},
                         {"pan", mcp::makeNumberProperty (-1.0, 1.0, "The pan, -1 left to 1 right")},
                         {"sendALevel", mcp::makeNumberProperty (0.0, 1.0, "The send A level")},
                         {"sendBLevel", mcp::makeNumberProperty (0.0, 1.0, "The send B level")},
                         {"muted", mcp::makeBooleanProperty ("The mute state")},
                         {"soloed", mcp::makeBooleanProperty ("The solo state")},
                         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    std::vector<CataloguedTool> tools{
        {128,
         {.name = "qo_set_mixer_channel",
          .title = "Set Mixer Channel",
          .description = "Set level, pan, sends, mute and solo of one mixer target: a pad, group, audio track, "
                         "send or the master. Fields left out of the call keep their current values. Undoable as "
                         "\"Change MIXER\" (named after the fields given, as \"Change LEVEL/MUTE for GROUP B\").",
          .inputSchema = mcp::makeObjectSchema (properties, {"target"}),
          .handler = [&context] (const juce::var& arguments) { return setMixerChannel (context, arguments); }}}};

    // Both factories run before the first insertion, and their tools follow the channel tool in
    // this order.
    for (auto part : {mixer_tools::makeInsertChainTools (context), mixer_tools::makeInsertParameterTools (context)})
        tools.insert (tools.end(), part.begin(), part.end());

    return tools;
}

} // namespace qo::desktop
