#pragma once

#include "domain/SamplePlaybackSettings.h"

/*
    Base of the character engines a pad voice may colour its sample with
    (`OstraCharacterProcessor`, `MarlCharacterProcessor`). A voice owns one
    processor of each engine per output channel group and runs its interpolated
    sample through the selected one before envelope, level and pan.

    Typical use inside a voice:

        ostra.prepare (outputRate);               // voice start: clear, hold at once
        ostra.applySettings (pad.character);      // takes the fields this engine reads
        ...
        sample = ostra.processSample (sample);    // per output sample (non-virtual)

    Nothing here allocates, locks or throws, so every member may run on the
    audio (or offline render) thread; the message thread may also prepare a
    processor before any rendering thread can see it. A processor is used by
    one thread at a time.
*/
namespace qo::audio
{

class CharacterProcessor
{
public:
    virtual ~CharacterProcessor() = default;

    /** Takes the voice's output rate (below 1 counts as 1) and clears every
        filter, hold and noise state, so the next sample is held at once.
        The settings are kept.
    */
    virtual void prepare (double sampleRate) noexcept = 0;

    /** Changes the output rate and keeps every state (a sounding voice does not click). */
    virtual void setHostSampleRate (double sampleRate) noexcept = 0;

    /** Clears the states as `prepare` does, at the current output rate. */
    virtual void reset() noexcept = 0;

    /** Takes the fields of the pad's character settings this engine uses
        (Ostra: the rate mode; Marl: the five MARL values, clamped to their
        ranges). `characterMode` is the voice's business, not the processor's.
    */
    virtual void applySettings (const domain::SampleCharacterSettings& settings) noexcept = 0;

    /** Processes one channel's samples in place, sample after sample, exactly
        as repeated `processSample` calls on the concrete engine would.
    */
    virtual void processBlock (float* samples, int numSamples) noexcept = 0;

    virtual double getHostSampleRate() const noexcept = 0;

protected:
    CharacterProcessor() = default;
    CharacterProcessor (const CharacterProcessor&) = default;
    CharacterProcessor& operator= (const CharacterProcessor&) = default;
};

} // namespace qo::audio
