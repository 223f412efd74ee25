#pragma once

#include "project/AudioAssetImport.h"

#include <juce_data_structures/juce_data_structures.h>

/*
    The format of the managed copies made when audio files are imported, as
    the user chooses it: 44100 or 48000 Hz and 16-bit, 24-bit or 32-bit float
    samples. Whatever arrives (a stored text, a tool's number, an undo step) is
    normalised first, so the controller, the session and the settings file
    only ever hold one of the six formats.

    Pure functions over values and a settings file; message thread (the
    settings file is the desktop's).
*/
namespace qo::desktop
{

namespace audioImportSettingKeys
{
    inline constexpr const char* sampleRate = "desktop.audioImport.sampleRate";
    inline constexpr const char* bitRate = "desktop.audioImport.bitRate";
} // namespace audioImportSettingKeys

/** 48000 when the rate lies within 1 Hz of 48000, any other rate 44100; a bit depth code of
    1 (16-bit) or 3 (32-bit float) is kept, any other becomes 2 (24-bit). */
project::AudioAssetImportOptions normaliseAudioImportOptions (const project::AudioAssetImportOptions& options);

/** Both normalised, the rates differ by less than 1 Hz and the bit depths are equal. */
bool isSameAudioImportFormat (const project::AudioAssetImportOptions& a, const project::AudioAssetImportOptions& b);

/** The normalised rate as a whole number followed by " HZ": "48000 HZ". */
juce::String audioImportSampleRateText (double sampleRate);

/** 1 "16 BIT", 3 "32 BIT FLOAT", any other code "24 BIT". */
juce::String audioImportBitDepthText (int bitDepth);

/** The stored form: 1 "16", 3 "32f", any other code "24". */
juce::String audioImportBitRateSettingText (int bitDepth);

struct ParsedAudioImportBitDepth
{
    int bitDepth = 2;
    bool recognised = false;
};

/** Reads a stored text or a label: spaces, tabs, line ends, "-" and "_" and letter case do not
    matter; "16", "16BIT" give 1; "24", "24BIT" give 2; "32", "32BIT", "32F", "32FLOAT",
    "32BITFLOAT" give 3; anything else is not recognised (code 2). */
ParsedAudioImportBitDepth parseAudioImportBitDepth (const juce::String& text);

/** The undo step of a change from `before` to `after`: "Change SAMPLE RATE to 48000 HZ for
    audio import" when only the rate changed, "Change BIT RATE to 16 BIT for audio import" when
    only the bit depth changed, "Change audio import format to 48000 HZ / 16 BIT" when both
    did; empty when the two are the same format. */
juce::String audioImportChangeStepName (const project::AudioAssetImportOptions& before,
                                        const project::AudioAssetImportOptions& after);

/** The stored format, normalised: 44100 Hz when no rate is stored, "24" when no bit rate is
    stored, 24-bit for a text no rule reads. Without a settings file: 44100 Hz, 24-bit. */
project::AudioAssetImportOptions loadAudioImportOptions (const juce::PropertiesFile* settings);

/** Writes the normalised format: the rate as the number 44100 or 48000, the bit depth as its
    stored form. Does not save the file. */
void storeAudioImportOptions (juce::PropertiesFile& settings, const project::AudioAssetImportOptions& options);

} // namespace qo::desktop
