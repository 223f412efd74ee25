#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineRenderDevices.h"
#include "tests/runtime/SampleJobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

/*
    A session and its live engine as the offline render tests need them: the
    live engine has run on a device of the test's rate (its rate is what a
    bounce renders at), and song audio clips are made from generated tones.

        qo::test::TimelineRenderBench bench (48000.0);
        const auto clip = bench.addClip (bench.tone ("a.wav", 1.0, 0.5f), 0);
        const auto result = bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, request);
*/
namespace qo::test
{

struct TimelineRenderBench
{
    struct Clip
    {
        std::uint64_t trackId = 0;
        std::uint64_t clipId = 0;
    };

    /** The live engine plays its plug-ins through `plugins` when given; the session holds
        `project`. */
    explicit TimelineRenderBench (double rate, audio::ExternalPluginInsertProcessor* plugins = nullptr,
                                  domain::Project project = domain::makeNewProjectWithEightGroups())
        : sampleRate (rate)
        , session (std::move (project))
    {
        engine->setExternalPluginProcessor (plugins);
        runtime::OfflineRenderAudioIODevice device (rate);
        engine->audioDeviceAboutToStart (&device);
        engine->audioDeviceStopped();
    }

    /** A mono 441 Hz sine of `seconds` at the bench's rate; with `fadeSeconds` above 0 its level
        falls by 60 dB every `fadeSeconds` after the first half second. */
    juce::File tone (const juce::String& name, double seconds, float peak, double fadeSeconds = 0.0) const
    {
        const auto rate = sampleRate;
        return runtime::test::writeTestWav (
            name, 1, static_cast<int> (seconds * rate), rate,
            [rate, peak, fadeSeconds] (int, int frame)
            {
                const auto time = frame / rate;
                const auto level =
                    fadeSeconds > 0.0 && time > 0.5 ? std::pow (10.0, -3.0 * (time - 0.5) / fadeSeconds) : 1.0;
                return static_cast<float> (peak * level *
                                           std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * time));
            });
    }

    /** The file as a clip at the tick on a new track of its own. */
    Clip addClip (const juce::File& file, std::int64_t tick)
    {
        const auto result = session.addAudioClipFromFile (*engine, file, tick, 0, 0, "CLIP");
        EXPECT_TRUE (result.ok) << result.message;
        return {result.audioTrackId, result.audioClipId};
    }

    /** An export request of the range at the bench's rate, with everything captured. */
    runtime::TimelineExportRenderRequest exportOf (std::int64_t startTick, std::int64_t endTick, bool includeTail)
    {
        runtime::TimelineExportRenderRequest request;
        request.startTick = startTick;
        request.endTick = endTick;
        request.sampleRate = sampleRate;
        request.includeTail = includeTail;
        session.captureTimelineExportSources (request, *engine);
        return request;
    }

    /** The regular files of a folder of the working folder ("bounces", "renders"). */
    int filesIn (const juce::String& folder) const
    {
        return session.getSessionDirectory().getChildFile (folder).getNumberOfChildFiles (juce::File::findFiles);
    }

    double sampleRate;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
    runtime::ProjectSession session;
};

} // namespace qo::test
