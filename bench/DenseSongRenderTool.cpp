// qo_dense_song_render_tool: renders the render benchmarks' dense pad song (bench/DenseSong.h) as
// they do, the song export with its tail and the bounce of the song, and keeps both files, so that
// a change to the engine's block loop can be checked to leave renders bit for bit as they were:
//
//   qo_dense_song_render_tool <folder> [--inserts]
//       writes <folder>/export.wav and <folder>/bounce.wav; with --inserts the song plays through
//       a delay on pad 1, a phaser on pad 2, a reverb on group A, a reverb on send A (pads 3 and 4
//       send to it) and a compressor on the master.
//
//   build A/bench/qo_dense_song_render_tool /tmp/a --inserts
//   build B/bench/qo_dense_song_render_tool /tmp/b --inserts
//   cmp /tmp/a/export.wav /tmp/b/export.wav && cmp /tmp/a/bounce.wav /tmp/b/bounce.wav
#include "bench/DenseSong.h"

#include <iostream>

using namespace qo;

namespace
{
int usage()
{
    std::cerr << "usage: qo_dense_song_render_tool <folder> [--inserts]\n";
    return 2;
}

domain::PadTrackId densePad (int pad)
{
    return domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (pad));
}

/** Adds an internal effect at the end of the target's chain with its five parameters set. */
bool addEffect (runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                domain::InsertEffectType type, const std::array<float, domain::insertEffectParameterSlots>& values)
{
    if (! session.addInsertEffect (target, type))
        return false;

    const auto* chain = session.findInsertChain (target);

    if (chain == nullptr || chain->empty())
        return false;

    const auto id = chain->back().id;

    // A value the insert already holds is no change, so its answer is not looked at; the
    // stored values are.
    for (std::uint32_t index = 0; index < values.size(); ++index)
        session.setInsertParameter (target, id, index, values[index]);

    chain = session.findInsertChain (target);
    return chain != nullptr && ! chain->empty() && chain->back().params == values;
}

bool addInserts (runtime::ProjectSession& session)
{
    runtime::MixerInsertTarget master;
    runtime::MixerInsertTarget sendA;
    sendA.kind = runtime::MixerInsertTarget::sendA;

    auto ok = addEffect (session, runtime::MixerInsertTarget::forPad (densePad (1)), domain::InsertEffectType::delay,
                         {0.3f, 0.4f, 0.5f, 0.5f, 0.5f}) &&
              addEffect (session, runtime::MixerInsertTarget::forPad (densePad (2)), domain::InsertEffectType::phaser,
                         {0.6f, 0.5f, 0.5f, 0.5f, 0.5f}) &&
              addEffect (session, runtime::MixerInsertTarget::forGroup (1), domain::InsertEffectType::reverb,
                         {0.4f, 0.5f, 0.5f, 0.5f, 0.5f}) &&
              addEffect (session, sendA, domain::InsertEffectType::reverb, {0.8f, 0.7f, 0.5f, 0.5f, 0.5f}) &&
              addEffect (session, master, domain::InsertEffectType::comp, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f});

    for (const auto pad : {3, 4})
    {
        const auto* track = session.findPadTrack (densePad (pad));

        if (track == nullptr)
            return false;

        auto mix = track->mix();
        mix.sendALevel = 0.5;
        ok = ok && session.setPadTrackMix (densePad (pad), mix);
    }

    return ok;
}

/** Moves a finished render to `target`, replacing what was there. */
bool keep (const juce::File& rendered, const juce::File& target)
{
    target.deleteFile();
    return rendered.moveFileTo (target);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && juce::String (argv[2]) != "--inserts"))
        return usage();

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    bench::DenseSong song;

    if (argc == 3 && ! addInserts (song.session))
    {
        std::cerr << "could not add the inserts\n";
        return 1;
    }

    runtime::TimelineExportRenderRequest exportRequest;
    exportRequest.startTick = 0;
    exportRequest.endTick = bench::denseSongBars * 384;
    exportRequest.sampleRate = bench::denseSongRate;
    exportRequest.includeTail = true;
    song.session.captureTimelineExportSources (exportRequest, *song.engine);
    const auto exported = song.session.renderTimelineExportToTemporaryFile (exportRequest);

    if (! exported.success || ! keep (exported.file, folder.getChildFile ("export.wav")))
    {
        std::cerr << "export: " << exported.error << "\n";
        return 1;
    }

    runtime::TimelineBounceRenderRequest bounceRequest;
    bounceRequest.startTick = 0;
    bounceRequest.endTick = bench::denseSongBars * 384;

    for (const auto& clip : song.engine->getArrangement().padClips())
        bounceRequest.padClipIds.insert (clip.clipId);

    const auto bounced = song.session.renderTimelineBounceToTemporaryFile (*song.engine, bounceRequest);

    if (! bounced.success || ! keep (bounced.file, folder.getChildFile ("bounce.wav")))
    {
        std::cerr << "bounce: " << bounced.error << "\n";
        return 1;
    }

    std::cout << folder.getChildFile ("export.wav").getFullPathName() << "\n"
              << folder.getChildFile ("bounce.wav").getFullPathName() << "\n";
    return 0;
}
