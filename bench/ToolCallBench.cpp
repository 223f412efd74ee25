// AI tool calls as an assistant makes them: JSON-RPC over HTTP on loopback to the tool
// service's own server, whose handler runs on the message thread inside one named sequencer
// step of the controller's undo history, answered back over HTTP.
//  - "qo_set_step" turning one step of pattern 1 on and off by turns, on the large project
//    without its song (128 pads, 64 patterns of 16 events): goal a median round trip under
//    5 ms ("medianMs");
//  - the same on the large project with its 1,000-item song: goal a median under three times
//    one `commitSequencerEdit` of that project after a pattern change, as every pattern edit
//    of the session makes one ("commitMs", "medianPerCommit" under 3);
//  - "tools/list": goal a median round trip under 2 ms;
//  - "qo_midi_clip_add_note" and "qo_timeline_move_item" on the 1,000-item song, each one
//    project step of the controller's history answering with the song timeline: goal a median
//    under three times one `commitSequencerEdit` of that song ("medianPerCommit" under 3);
//  - the song timeline result of the 1,000-item song built and written as JSON text: goal a
//    median under 4 ms;
//  - "qo_get_automation_value" of a group's level lane: goal a median round trip under 1 ms;
//  - "qo_set_insert_param" on pad A1's comp, the large project (128 pads) holding 32 active
//    inserts: goal a median round trip under 5 ms;
//  - the insert chain answer of a 32-insert chain built and written as JSON text: goal a
//    median under 0.3 ms.
// The program's main thread is the message thread and runs its dispatch loop; the benchmarks
// run on a thread of their own, as the assistant's requests come from outside.
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/ToolServiceBench.h"
#include "desktop/mcp/InsertJson.h"
#include "desktop/mcp/SongTimelineResult.h"
#include "mcp/JsonRpcText.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace qo;

namespace
{
/** Step 2 of pad A1 in the pattern, which the dense sequence's patterns hold on every step. */
std::string setStepBody (int id, std::uint64_t patternId, bool enabled)
{
    juce::String body;
    body << R"({"jsonrpc": "2.0", "id": )" << id
         << R"(, "method": "tools/call", "params": {"name": "qo_set_step", "arguments": {"patternId": )"
         << static_cast<juce::int64> (patternId) << R"(, "groupIndex": 1, "padIndex": 1, "stepIndex": 1, "enabled": )"
         << (enabled ? "true" : "false") << "}}}";
    return body.toStdString();
}

/** The median of five `commitSequencerEdit`s of the project's song after a pattern change. */
double commitMillisecondsOf (bench::ToolServiceOnProject& fixture)
{
    std::vector<double> commits;
    auto& engine = *fixture.project.engine;
    auto& patterns = engine.getPatternEngine();
    const auto& pattern = patterns.patterns().front();
    const auto eventId = pattern.padPhrases.front().events.front().eventId;

    for (int repeat = 0; repeat < 5; ++repeat)
    {
        patterns.setEventVelocity (pattern.patternId, eventId, repeat % 2 == 0 ? 90 : 100);
        const auto started = std::chrono::steady_clock::now();
        fixture.project.session.commitSequencerEdit (engine, true);
        commits.push_back (
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());
    }

    return bench::medianOf (commits);
}

void runSetStep (benchmark::State& state, bool withSong, double goalMilliseconds)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    double commitMilliseconds = 0.0;
    std::uint64_t patternId = 0;
    bench::onMessageThread (
        [&]
        {
            fixture = std::make_unique<bench::ToolServiceOnProject> (withSong);
            patternId = fixture->project.engine->getPatternEngine().patterns().front().patternId;

            // One commit of a changed pattern, with the song's blocks brought in line, as every
            // pattern edit of the session makes one.
            std::vector<double> commits;
            auto& engine = *fixture->project.engine;
            auto& patterns = engine.getPatternEngine();
            const auto eventId = patterns.patterns().front().padPhrases.front().events.front().eventId;

            for (int repeat = 0; repeat < 5; ++repeat)
            {
                patterns.setEventVelocity (patternId, eventId, repeat % 2 == 0 ? 90 : 100);
                const auto started = std::chrono::steady_clock::now();
                fixture->project.session.commitSequencerEdit (engine, true);
                commits.push_back (
                    std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());
            }

            commitMilliseconds = bench::medianOf (commits);
        });

    bench::ToolClient client (*fixture->service);
    std::vector<double> roundTrips;
    // The step starts on: every call changes it and is one undo step.
    bool enabled = false;
    int id = 0;

    for (auto _ : state)
    {
        const auto took = client.post (setStepBody (++id, patternId, enabled));

        if (took < 0.0)
        {
            state.SkipWithError ("qo_set_step failed");
            break;
        }

        roundTrips.push_back (took);
        state.SetIterationTime (took / 1000.0);
        enabled = ! enabled;
    }

    std::size_t steps = 0;
    bench::onMessageThread (
        [&]
        {
            steps = fixture->history.getUndoStepNames().size();
            fixture.reset();
        });

    const auto median = bench::medianOf (roundTrips);
    state.counters["medianMs"] = median;
    state.counters["goalMs"] = goalMilliseconds > 0.0 ? goalMilliseconds : 3.0 * commitMilliseconds;
    state.counters["commitMs"] = commitMilliseconds;
    state.counters["medianPerCommit"] = commitMilliseconds > 0.0 ? median / commitMilliseconds : 0.0;
    state.counters["undoSteps"] = static_cast<double> (steps);
}

void SetStepOverHttpOn64Patterns (benchmark::State& state)
{
    runSetStep (state, false, 5.0);
}

void SetStepOverHttpOnTheThousandItemSong (benchmark::State& state)
{
    runSetStep (state, true, 0.0);
}

void ToolsListOverHttp (benchmark::State& state)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<bench::ToolServiceOnProject> (false); });

    bench::ToolClient client (*fixture->service);
    std::vector<double> roundTrips;
    int id = 0;

    for (auto _ : state)
    {
        juce::String body;
        body << R"({"jsonrpc": "2.0", "id": )" << ++id << R"(, "method": "tools/list"})";
        const auto took = client.post (body.toStdString());

        if (took < 0.0)
        {
            state.SkipWithError ("tools/list failed");
            break;
        }

        roundTrips.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    bench::onMessageThread ([&] { fixture.reset(); });
    state.counters["medianMs"] = bench::medianOf (roundTrips);
    state.counters["goalMs"] = 2.0;
}
/** Times one timeline tool on the 1,000-item song; `arguments` gives the call's arguments
    for each iteration from the song's first MIDI clip and pad clip. */
void runTimelineTool (
    benchmark::State& state, const char* tool,
    const std::function<juce::String (int call, std::uint64_t midiClipId, std::uint64_t padClipId)>& arguments)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    double commitMilliseconds = 0.0;
    std::uint64_t midiClipId = 0;
    std::uint64_t padClipId = 0;
    bench::onMessageThread (
        [&]
        {
            fixture = std::make_unique<bench::ToolServiceOnProject> (true);
            commitMilliseconds = commitMillisecondsOf (*fixture);
            const auto& arrangement = fixture->project.engine->getArrangement();
            midiClipId = arrangement.midiClips().front().midiClipId;
            padClipId = arrangement.padClips().front().clipId;
        });

    bench::ToolClient client (*fixture->service);
    std::vector<double> roundTrips;
    int id = 0;

    for (auto _ : state)
    {
        ++id;
        const auto took = client.post (bench::toolCallBody (id, tool, arguments (id, midiClipId, padClipId)));

        if (took < 0.0)
        {
            state.SkipWithError ((juce::String (tool) + " failed").toRawUTF8());
            break;
        }

        roundTrips.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    std::size_t steps = 0;
    bench::onMessageThread (
        [&]
        {
            steps = fixture->history.getUndoStepNames().size();
            fixture.reset();
        });

    const auto median = bench::medianOf (roundTrips);
    state.counters["medianMs"] = median;
    state.counters["goalMs"] = 3.0 * commitMilliseconds;
    state.counters["commitMs"] = commitMilliseconds;
    state.counters["medianPerCommit"] = commitMilliseconds > 0.0 ? median / commitMilliseconds : 0.0;
    state.counters["undoSteps"] = static_cast<double> (steps);
}

void AddMidiNoteOverHttpOnTheThousandItemSong (benchmark::State& state)
{
    runTimelineTool (state, "qo_midi_clip_add_note",
                     [] (int call, std::uint64_t midiClipId, std::uint64_t)
                     {
                         return "{\"midiClipId\": " + juce::String (midiClipId) +
                                ", \"startTick\": " + juce::String (call % 1000) +
                                ", \"lengthTicks\": 12, \"key\": " + juce::String (40 + call % 40) + "}";
                     });
}

void MoveTimelineItemOverHttpOnTheThousandItemSong (benchmark::State& state)
{
    runTimelineTool (state, "qo_timeline_move_item",
                     [] (int call, std::uint64_t, std::uint64_t padClipId)
                     {
                         return "{\"kind\": \"pad_clip\", \"itemId\": " + juce::String (padClipId) +
                                ", \"timelineStartTick\": " + juce::String (call % 2 == 0 ? 0 : 96) + "}";
                     });
}

void SongTimelineResultBuiltAndWritten (benchmark::State& state)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<bench::ToolServiceOnProject> (true); });
    std::vector<double> builds;
    std::size_t bytes = 0;

    for (auto _ : state)
    {
        double took = 0.0;
        bench::onMessageThread (
            [&]
            {
                const auto started = std::chrono::steady_clock::now();
                // Written as the tool server writes its answers.
                const auto text = mcp::jsonRpcValueText (
                    desktop::songTimelineToJson (fixture->project.session, *fixture->project.engine, 0, 0));
                took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
                bytes = text.size();
            });
        builds.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    bench::onMessageThread ([&] { fixture.reset(); });
    state.counters["medianMs"] = bench::medianOf (builds);
    state.counters["goalMs"] = 4.0;
    state.counters["bytes"] = static_cast<double> (bytes);
}

void GetAutomationValueOverHttp (benchmark::State& state)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    bench::onMessageThread (
        [&]
        {
            fixture = std::make_unique<bench::ToolServiceOnProject> (true);
            domain::AutomationLane lane{"mix.levelDecibels", domain::AutomationCurve::linear, true, {}};

            for (int point = 0; point < 64; ++point)
                lane.points.push_back ({point * 4.0, -static_cast<double> (point % 24)});

            fixture->project.session.setGroupAutomationLane (1, lane);
        });

    bench::ToolClient client (*fixture->service);
    std::vector<double> roundTrips;
    int id = 0;

    for (auto _ : state)
    {
        ++id;
        const auto took = client.post (bench::toolCallBody (id, "qo_get_automation_value",
                                                            R"({"target": {"kind": "group", "groupIndex": 1}, )"
                                                            R"("parameterId": "mix.levelDecibels", "timelineTick": )" +
                                                                juce::String (id * 37 % 24000) + "}"));

        if (took < 0.0)
        {
            state.SkipWithError ("qo_get_automation_value failed");
            break;
        }

        roundTrips.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    bench::onMessageThread ([&] { fixture.reset(); });
    state.counters["medianMs"] = bench::medianOf (roundTrips);
    state.counters["goalMs"] = 1.0;
}
/** Pads A1 to B16 each with a comp insert: the project's 32 active inserts. */
void addThirtyTwoActiveInserts (runtime::ProjectSession& session)
{
    for (int pad = 0; pad < 32; ++pad)
        session.addInsertEffect (
            runtime::MixerInsertTarget::forPad (domain::PadTrackId::fromGroupAndPad (pad / 16 + 1, pad % 16 + 1)),
            domain::InsertEffectType::comp);
}

void SetInsertParamOverHttpWith32ActiveInserts (benchmark::State& state)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    juce::String effectId;
    bench::onMessageThread (
        [&]
        {
            fixture = std::make_unique<bench::ToolServiceOnProject> (false);
            addThirtyTwoActiveInserts (fixture->project.session);
            effectId =
                fixture->project.session
                    .findInsertChain (runtime::MixerInsertTarget::forPad (domain::PadTrackId::fromGroupAndPad (1, 1)))
                    ->front()
                    .id;
        });

    bench::ToolClient client (*fixture->service);
    std::vector<double> roundTrips;
    int id = 0;

    for (auto _ : state)
    {
        ++id;
        // Every call turns the knob to another value: one undo step each.
        const auto arguments = R"({"target": {"kind": "pad", "groupIndex": 1, "padIndex": 1}, "effectId": ")" +
                               effectId + R"(", "paramIndex": 0, "normalized": )" + (id % 2 == 0 ? "0.25" : "0.75") +
                               "}";
        const auto took = client.post (bench::toolCallBody (id, "qo_set_insert_param", arguments));

        if (took < 0.0)
        {
            state.SkipWithError ("qo_set_insert_param failed");
            break;
        }

        roundTrips.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    std::size_t steps = 0;
    int active = 0;
    bench::onMessageThread (
        [&]
        {
            steps = fixture->history.getUndoStepNames().size();
            active = fixture->project.session.getProject().countActiveInserts();
            fixture.reset();
        });

    state.counters["medianMs"] = bench::medianOf (roundTrips);
    state.counters["goalMs"] = 5.0;
    state.counters["undoSteps"] = static_cast<double> (steps);
    state.counters["activeInserts"] = active;
}

void InsertChainOf32InsertsBuiltAndWritten (benchmark::State& state)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    // A target is the master unless told otherwise.
    const runtime::MixerInsertTarget master;
    bench::onMessageThread (
        [&]
        {
            fixture = std::make_unique<bench::ToolServiceOnProject> (false);

            for (int insert = 0; insert < 32; ++insert)
                fixture->project.session.addInsertEffect (
                    master, domain::availableInsertEffectTypes()[static_cast<std::size_t> (insert % 16)]);
        });
    std::vector<double> builds;
    std::size_t bytes = 0;
    int inserts = 0;

    for (auto _ : state)
    {
        double took = 0.0;
        bench::onMessageThread (
            [&]
            {
                const auto started = std::chrono::steady_clock::now();
                // Written as the tool server writes its answers.
                const auto text = mcp::jsonRpcValueText (desktop::insertChainToJson (fixture->project.session, master));
                took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
                bytes = text.size();
                inserts = static_cast<int> (fixture->project.session.findInsertChain (master)->size());
            });
        builds.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    bench::onMessageThread ([&] { fixture.reset(); });
    state.counters["medianMs"] = bench::medianOf (builds);
    state.counters["goalMs"] = 0.3;
    state.counters["bytes"] = static_cast<double> (bytes);
    state.counters["inserts"] = inserts;
}

} // namespace

BENCHMARK (SetStepOverHttpOn64Patterns)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (SetStepOverHttpOnTheThousandItemSong)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (ToolsListOverHttp)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (500);
BENCHMARK (AddMidiNoteOverHttpOnTheThousandItemSong)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (MoveTimelineItemOverHttpOnTheThousandItemSong)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (100);
BENCHMARK (SongTimelineResultBuiltAndWritten)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK (GetAutomationValueOverHttp)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (500);
BENCHMARK (SetInsertParamOverHttpWith32ActiveInserts)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (200);
BENCHMARK (InsertChainOf32InsertsBuiltAndWritten)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (200);

int main (int argc, char** argv)
{
    return bench::runBesideMessageThread (argc, argv);
}
