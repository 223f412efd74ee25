// How long `qo_get_project_state` takes for a large project, built and written
// to text the way the tool server answers: 128 pads with analysed samples, 64
// patterns, 1,000 song timeline items (29 sequence blocks with 928 pad clips,
// 25 MIDI clips holding 5,000 notes, 18 audio clips) and one instrument. The
// goal is 25 ms per call; "budgetPercent" is the mean time as a share of it and
// "textKB" the size of the written state.
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/SongFixtures.h"
#include "desktop/mcp/tools/project/ProjectStateTool.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace qo;

namespace
{
constexpr double goalMilliseconds = 25.0;
constexpr int blockPlacements = 29;
constexpr int midiClips = 25;
constexpr int notesPerMidiClip = 200;
constexpr int audioClips = 18;

struct LargeProject
{
    LargeProject()
    {
        for (std::uint16_t group = 1; group <= 8; ++group)
            for (std::uint16_t pad = 1; pad <= 16; ++pad)
                session.setPadAudioSampleSource (domain::PadTrackId::fromGroupAndPad (group, pad), sample (group, pad));

        // The dense sequence's four patterns plus 60 of 16 events.
        bench::addPatternsUpTo (*engine, 64);

        for (int placement = 0; placement < blockPlacements; ++placement)
            engine->getArrangement().placeSequence (engine->getPatternEngine(), engine->getSequenceEngine(), 1,
                                                    placement * bench::placementTicks);

        addMidiClips();
        addAudioClips();
        session.commitSequencerEdit (*engine, false);
    }

    static domain::AudioSampleSource sample (std::uint16_t group, std::uint16_t pad)
    {
        domain::AudioSampleSource source;
        source.asset.assetId = "asset-" + std::to_string (group * 16 + pad);
        source.asset.displayName = "SAMPLE " + std::to_string (group) + "-" + std::to_string (pad);
        source.playback.muteGroup = pad % 4;
        domain::AudioSampleAnalysis analysis;
        analysis.bpm = 120.0;
        analysis.keyRoot = pad % 12;
        analysis.assetContentHash = "hash-" + std::to_string (group * 16 + pad);
        source.analysis = analysis;
        return source;
    }

    void addMidiClips()
    {
        std::uint64_t trackId = 0;
        session.addInstrumentTrack (*engine, trackId);
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Bench Synth";
        plugin.formatName = "VST3";
        plugin.identifier = "vst3:bench-synth";
        session.setAudioTrackInstrumentPlugin (trackId, plugin);
        auto& arrangement = engine->getArrangement();

        for (int clip = 0; clip < midiClips; ++clip)
        {
            const auto start = clip * 4 * sequencer::ticksPerFourFourBar;
            const auto clipId = arrangement.addMidiClip (trackId, start, 4 * sequencer::ticksPerFourFourBar);

            for (int note = 0; note < notesPerMidiClip; ++note)
                arrangement.addMidiNote (clipId, start + note * 6, 6, 36 + note % 48, 100);
        }
    }

    void addAudioClips()
    {
        std::uint64_t trackId = 0;
        session.appendAudioTrack (*engine, trackId, domain::AudioTrackChannelMode::stereo);
        auto& arrangement = engine->getArrangement();
        std::uint64_t laneId = 0;

        for (const auto& lane : arrangement.audioLanes())
            if (lane.outputRouteId == trackId)
                laneId = lane.audioLaneId;

        sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 48000 * 4;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.assetId = "loop";
        asset.asset.packageRelativeAssetPath = "assets/loop.wav";
        asset.asset.displayName = "LOOP";
        asset.asset.fileExtension = ".wav";
        arrangement.addAudioAsset (asset);

        for (int clip = 0; clip < audioClips; ++clip)
            arrangement.addAudioClip (laneId, asset.audioAssetId, clip * sequencer::ticksPerFourFourBar * 2,
                                      sequencer::ticksPerFourFourBar * 2, 0, asset.sourceLengthSamples);
    }

    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    std::unique_ptr<audio::PadAuditionEngine> engine = bench::engineWithDenseSequence();
};

void ProjectStateBuiltAndWritten (benchmark::State& state)
{
    LargeProject project;
    const auto tool = desktop::makeProjectStateTool (project.session, *project.engine, {});
    const juce::var noArguments (new juce::DynamicObject());

    const auto check = tool.handler (noArguments);
    if (check["timelineItems"].size() != 1000 || check["patterns"].size() != 64)
        state.SkipWithError ("the project does not have the intended size");

    std::size_t textBytes = 0;
    double totalMilliseconds = 0.0;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto text = juce::JSON::toString (tool.handler (noArguments), true, 15);
        totalMilliseconds +=
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        textBytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (text);
    }

    state.counters["textKB"] = static_cast<double> (textBytes) / 1024.0;
    state.counters["budgetPercent"] =
        100.0 * totalMilliseconds / static_cast<double> (state.iterations()) / goalMilliseconds;
}
} // namespace

BENCHMARK (ProjectStateBuiltAndWritten)->Unit (benchmark::kMillisecond);

// The session belongs to the message thread; this program's main thread is it.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
