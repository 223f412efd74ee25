#pragma once

#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"
#include "tests/runtime/SampleJobTestSupport.h"

#include <cmath>

/*
    The tool test host with pads that play real sample files: a stored
    sample is put on the pad and its WAV written into the session's assets,
    so sample jobs find their file.
*/
namespace qo::test
{

class PadToolTestHost : public SequencerToolTestHost
{
protected:
    /** Pad `pad` of group `group` plays "<name>" of `frames` frames at 48 kHz, mono. */
    void givePadASample (int group, int pad, const std::string& name, int frames,
                         const runtime::test::TestSignal& signal = runtime::test::sineAt (0.25f))
    {
        auto sample = runtime::test::storedSampleNamed (name, frames);
        sample.metadata.sampleRate = 48000.0;
        runtime::test::writeTestWavTo (session.getAssetRootDirectory().getChildFile ("assets").getChildFile (name), 1,
                                       frames, 48000.0, signal);
        ASSERT_TRUE (session.setPadAudioSampleSource (padId (group, pad), sample));
    }

    static domain::PadTrackId padId (int group, int pad)
    {
        return domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group),
                                                    static_cast<std::uint16_t> (pad));
    }

    const domain::PadTrack& pad (int group, int padNumber) const { return service->requirePad (group, padNumber); }
};

} // namespace qo::test
