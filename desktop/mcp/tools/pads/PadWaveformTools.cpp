/*
 * Finds the transients in a pad's sound and offers them through two tools, one that only reports
 * them and one that also sets the pad's chop cues. Both read the pad address and analysis settings
 * from the arguments and go through `analyzePadWaveform`, which renders the pad to a temporary
 * file, scans it and builds a JSON report. The chopping tool takes its cues back out of that
 * report by property name, so the name it asks for has to stay the one the report uses.
 */
#include "audio/files/SharedAudioFormatManager.h"
#include "desktop/mcp/analysis/PadWaveformReport.h"
#include "desktop/mcp/tools/pads/PadToolParts.h"

#include <memory>

namespace qo::desktop::pad_tools
{
namespace
{
    /** The analysis settings of the arguments, each read only when given. */
    PadWaveformSettings readWaveformSettings (const juce::var& arguments)
    {
        PadWaveformSettings settings;

        if (hasJsonProperty (arguments, "sensitivity"))
            settings.sensitivity = requireNumberInRange (arguments, "sensitivity", 0.0, 1.0);
        if (hasJsonProperty (arguments, "minSliceMs"))
            settings.minSliceMs = requireNumberInRange (arguments, "minSliceMs", 10.0, 5000.0);
        // The range check comes before the cast, so the value is 1 to 64 and fits an int.
        if (hasJsonProperty (arguments, "maxSlices"))
            settings.maxSlices = static_cast<int> (requireIntegerInRange (arguments, "maxSlices", 1, 64));

        return settings;
    }

    /** Deletes the render on every way out. */
    struct TemporaryRender
    {
        // Must run after any reader on the file is closed, since Windows does not delete a file
        // that is open.
        ~TemporaryRender() { file.deleteFile(); }
        juce::File file;
    };

    // The limits repeat those in `readWaveformSettings`, and the defaults here are only text: an
    // absent setting takes the value `PadWaveformSettings` starts with. Change them together.
    juce::var waveformSchema (bool edits)
    {
        return makePadSchema (
            {{"sensitivity", mcp::makeNumberProperty (0.0, 1.0, "0 conservative, 1 sensitive; default 0.55")},
             {"minSliceMs", mcp::makeNumberProperty (
                                10.0, 5000.0, "Minimum spacing between detected slices in milliseconds; default 80")},
             {"maxSlices", mcp::makeIntegerProperty (1, 64, "Maximum cue count including cue 1; default 32")}},
            {}, edits);
    }
} // namespace

juce::var analyzePadWaveform (McpToolContext& service, int group, int pad, const PadWaveformSettings& settings)
{
    const PadAddress address{group, pad};
    const auto sample = requirePadSample (service, address);
    const auto& playback = sample.playback;

    if (! playback.region.isValid())
        refuse ("Pad sample region is invalid");

    auto& session = service.getSession();
    auto rendered = session.renderPadToTemporaryFile (service.getEngine(), address.id());
    // Takes charge of the file before `success` is tested, so a failed render is cleaned up as
    // well.
    TemporaryRender render{rendered.file};

    if (! rendered.success)
        refuse (rendered.error.isNotEmpty() ? rendered.error : "Could not render pad for waveform analysis");

    // Declared after `render`, so on a refusal the reader is destroyed first and the file is
    // closed before it is deleted.
    std::unique_ptr<juce::AudioFormatReader> reader (
        audio::getSharedAudioFormatManager().createReaderFor (render.file));

    if (reader == nullptr || reader->lengthInSamples < 1 || reader->sampleRate <= 0.0)
        refuse ("Could not read rendered pad audio for waveform analysis");

    // Needs both sample rates because the region and length count frames of the source, while the
    // scan counts frames of the rendered file.
    const auto body = padRenderBodyFrames (playback.region, sample.metadata.lengthInSamples, sample.metadata.sampleRate,
                                           reader->sampleRate, playback.pitchSemitones);
    PadWaveformScan scan;

    if (! scanPadWaveform (*reader, playback.region, sample.metadata.lengthInSamples, body, settings, scan))
        refuse ("Could not read rendered pad samples for waveform analysis");

    // Closes the file as soon as the scan is done; the report needs only `scan` and the pad's own
    // data.
    reader.reset();
    const PadWaveformReportPad reported{
        session.getModelGeneration(),    group,          pad, juce::String (sample.asset.displayName),
        sample.metadata.lengthInSamples, playback.region};
    return padWaveformReportToJson (reported, settings, scan);
}

namespace
{
    mcp::ToolDefinition makeAnalyzeWaveformTool (McpToolContext& service)
    {
        return {.name = "qo_analyze_pad_waveform",
                .title = "Analyze Pad Waveform",
                .description = "Analyse a pad's rendered waveform for transient (onset) positions suitable for CHOP. "
                               "Returns the transients and recommendedCuePositionsNormalized in full-source normalised "
                               "coordinates, the same domain qo_set_pad_chop expects.",
                .inputSchema = waveformSchema (false),
                .readOnly = true,
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto address = readPadAddress (arguments);
                    const auto settings = readWaveformSettings (arguments);
                    return analyzePadWaveform (service, address.group, address.pad, settings);
                }};
    }

    mcp::ToolDefinition makeChopByTransientsTool (McpToolContext& service)
    {
        return {.name = "qo_chop_pad_by_transients",
                .title = "Chop Pad By Transients",
                .description = "Analyse the pad's waveform as qo_analyze_pad_waveform does and set its CHOP cue points "
                               "from the detected transient positions. Undoable as \"Set CHOP by transients\".",
                .inputSchema = waveformSchema (true),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    const auto settings = readWaveformSettings (arguments);
                    // A copy taken before the edit starts: its chop is what the new cues are
                    // compared with further down.
                    const auto sample = requirePadSample (service, address);

                    return service.runProjectEdit (
                        "Set CHOP by transients for " + address.label(),
                        [&]
                        {
                            auto report = analyzePadWaveform (service, address.group, address.pad, settings);
                            const auto* cues = report.getProperty ("recommendedCuePositionsNormalized", {}).getArray();

                            // Guards the loop below, which dereferences `cues`; `refuse` has to
                            // leave by throwing.
                            if (cues == nullptr)
                                refuse ("Waveform analysis did not produce cue positions");

                            std::vector<double> positions;

                            // Only true numbers are taken, since a `juce::var` holding text or a
                            // bool would also convert to double without complaint.
                            for (const auto& cue : *cues)
                                if (cue.isInt() || cue.isInt64() || cue.isDouble())
                                    positions.push_back (static_cast<double> (cue));

                            auto chop = domain::normalizeChopCuePositions (positions, sample.metadata.lengthInSamples);
                            // Set before the comparison with the old chop, so what is compared is
                            // exactly what would be stored.
                            chop.creationMode = domain::ChopCreationMode::detect;

                            if (! chop.isValid())
                                refuse ("Detected chop cue points are invalid after sanitization");

                            // The same cues again store nothing, and the answer is then the bare
                            // report. After a real change the report sits under "analysis" inside
                            // the pad result instead.
                            if (chop == sample.chop)
                                return report;

                            requireApplied (service.getSession().setPadChop (address.id(), chop),
                                            "CHOP by transients was rejected");
                            auto result = padResult (service, address);
                            result.getDynamicObject()->setProperty ("analysis", report);
                            return result;
                        });
                }};
    }
} // namespace

std::vector<CataloguedTool> makePadWaveformTools (McpToolContext& service)
{
    return {{125, makeAnalyzeWaveformTool (service)}, {126, makeChopByTransientsTool (service)}};
}

} // namespace qo::desktop::pad_tools
