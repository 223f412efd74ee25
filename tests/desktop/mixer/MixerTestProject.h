#pragma once

#include "domain/AudioTrack.h"
#include "domain/Project.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <string>

/*
    The mixer tests' project: eight groups; group 1 holds the sample "Kick" on pad 1 and a MIDI
    instrument without audio input on pad 5; group 2 holds only such a MIDI pad; the song has
    track 1 "Drums" (stereo) and track 2 named "  " (mono).
*/
namespace qo::test
{

inline const domain::PadTrackId kickPad = domain::PadTrackId::fromGroupAndPad (1, 1);

inline domain::AudioSampleSource sampleNamed (const char* displayName)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = std::string ("asset-") + displayName;
    sample.asset.displayName = displayName;
    sample.asset.packageRelativeAssetPath = "assets/kick.wav";
    return sample;
}

inline domain::AudioTrack makeTrack (std::uint64_t id, std::string name, domain::AudioTrackChannelMode mode)
{
    return {id, std::move (name), {}, {}, {}, mode, domain::AudioTrackKind::audio, std::nullopt, {}};
}

inline domain::Project makeMixerTestProject()
{
    auto project = domain::makeNewProjectWithEightGroups();
    project.audioTracks().push_back (makeTrack (1, "Drums", domain::AudioTrackChannelMode::stereo));
    project.audioTracks().push_back (makeTrack (2, "  ", domain::AudioTrackChannelMode::mono));
    return project;
}

/** Loads the pads of the mixer test project into a session made from it. */
inline bool loadMixerTestPads (runtime::ProjectSession& session)
{
    domain::MidiInstrumentSource midi;
    midi.midiOutputName = "Synth Out";
    return session.setPadSource (kickPad, domain::PadTrackSource::fromAudioSample (sampleNamed ("Kick"))) &&
           session.setPadSource (domain::PadTrackId::fromGroupAndPad (1, 5),
                                 domain::PadTrackSource::fromMidiInstrument (midi)) &&
           session.setPadSource (domain::PadTrackId::fromGroupAndPad (2, 1),
                                 domain::PadTrackSource::fromMidiInstrument (midi));
}

} // namespace qo::test
