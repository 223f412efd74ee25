#pragma once

#include "audio/files/AudioFileChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>

/*
    The one door through which the program opens an audio file for reading:
    import, file probes, waveform peaks, analysis, the pad sample cache,
    timeline clips and the offline sample routines all take their readers
    from `openAudioFile` (a drag over the window, which must not decode,
    asks `probeAudioFileHeader` instead, with the same header checks). Files come from anywhere (a download folder, a
    project of unknown origin), so opening is where they are checked:

    - only regular files are opened (a named pipe or a device with an audio
      extension would block the reading thread for ever);
    - WAV and AIFF headers are walked here first, every chunk size checked
      against the file; damaged or hostile ones are refused, and JUCE's reader
      then sees a canonical header and the file's whole frames, nothing else
      (see PcmFileLayout.h);
    - FLAC, Ogg (".ogg", ".oga") and MP3, and WAV or AIFF files of an encoding
      JUCE does not read, are decoded by FFmpeg, whose frames are counted
      (see FfmpegAudioFormatReader.h);
    - the length is always the audio present, never a header's claim;
    - sample rates outside 8,000..384,000 Hz and more than 1,024 channels are
      refused.

    Any thread but the audio thread; opening reads the file and, for
    compressed files, decodes it once. The reader belongs to the caller.
*/
namespace qo::audio
{

struct AudioFileOpening
{
    /** The reader, or null. */
    std::unique_ptr<juce::AudioFormatReader> reader;
    /** Why there is no reader, as the end of a sentence ("it is not a regular file"); empty on success. */
    juce::String error;
    /** The file was recognised and refused: no other decoder should be tried on it. */
    bool refused = false;
};

struct AudioFileOpenOptions
{
    /** Also try every audio container FFmpeg knows (AAC in ".m4a"...), not only the formats
        of the shared format manager (WAV, AIFF, FLAC, Ogg and MP3). */
    bool anyAudioContainer = false;
    /** Read while a compressed file is counted; true gives the error "cancelled". May be empty. */
    std::function<bool()> cancelTest;
};

AudioFileOpening openAudioFile (const juce::File& file, const AudioFileOpenOptions& options = {});

} // namespace qo::audio
