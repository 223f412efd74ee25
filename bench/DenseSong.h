#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineRenderDevices.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <pthread.h>
#include <sched.h>

/*
    The dense pad song the render benchmarks share: 8 sample pads of group A
    hit on every 16th note of 64 bars at 120 BPM (128 s), the live engine
    having run at 48 kHz, as RENDER's song is made.
*/
namespace qo::bench
{

inline constexpr double denseSongRate = 48000.0;
inline constexpr int denseSongBars = 64;
inline constexpr int denseSongPads = 8;
inline constexpr double denseSongSeconds = denseSongBars * 2.0;

/** The calling thread keeps to the first core it may use, so a figure is one core's work. */
inline void pinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return;

    for (std::size_t cpu = 0; cpu < static_cast<std::size_t> (CPU_SETSIZE); ++cpu)
    {
        if (! CPU_ISSET (cpu, &allowed))
            continue;

        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (cpu, &one);
        pthread_setaffinity_np (pthread_self(), sizeof (one), &one);
        return;
    }
}

/** A 120 ms decaying tone of its own pitch for each pad, written once to the temporary folder. */
inline juce::File writeDenseSongHit (int pad)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qo-timeline-render-bench-hit-" + juce::String (pad) + ".wav");

    if (file.existsAsFile())
        return file;

    const auto frames = static_cast<int> (0.12 * denseSongRate);
    juce::AudioBuffer<float> buffer (1, frames);

    for (int frame = 0; frame < frames; ++frame)
        buffer.setSample (0, frame,
                          0.3f * std::exp (-frame / 1500.0f) *
                              std::sin (2.0f * juce::MathConstants<float>::pi * (110.0f * (pad + 1)) * frame /
                                        static_cast<float> (denseSongRate)));

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), denseSongRate, 1, 32, {}, 0));

    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    return file;
}

/** The session and its live engine with the dense song. */
struct DenseSong
{
    DenseSong()
    {
        runtime::OfflineRenderAudioIODevice device (denseSongRate);
        engine->audioDeviceAboutToStart (&device);
        engine->audioDeviceStopped();

        for (int pad = 0; pad < denseSongPads; ++pad)
            session.loadAudioFileIntoPad (domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (pad + 1)),
                                          writeDenseSongHit (pad), nullptr, "HIT " + juce::String (pad + 1), false);

        auto& patterns = engine->getPatternEngine();
        const auto pattern = patterns.createPattern (0, "DENSE");
        patterns.setPatternBars (pattern, denseSongBars);

        for (int pad = 0; pad < denseSongPads; ++pad)
            for (int step = 0; step < denseSongBars * 16; ++step)
                patterns.addEvent (pattern, pad, step * 24, {});

        engine->addPatternToArrangement (pattern, 0, denseSongBars * 384);
    }

    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
};

} // namespace qo::bench
