/*
 * Reduces an import format to one of two rates and three bit depth codes, and turns it into
 * labels, undo step names and stored settings. Comparing, naming, loading and storing all go
 * through the same normalising function, so they agree on which formats are equal. What the store
 * writes, the load reads back as the same format, because each stored bit depth text is one the
 * parser accepts.
 */
#include "desktop/settings/AudioImportSettings.h"

#include <cmath>

namespace qo::desktop
{

project::AudioAssetImportOptions normaliseAudioImportOptions (const project::AudioAssetImportOptions& options)
{
    project::AudioAssetImportOptions normalised;
    // A rate that is not a number fails the comparison and becomes 44100.
    normalised.targetSampleRate = std::abs (options.targetSampleRate - 48000.0) <= 1.0 ? 48000.0 : 44100.0;
    // Codes 1 and 3 pass through; 0, 4 or a negative code ends as 2.
    normalised.bitDepth = options.bitDepth == 1 || options.bitDepth == 3 ? options.bitDepth : 2;
    return normalised;
}

bool isSameAudioImportFormat (const project::AudioAssetImportOptions& a, const project::AudioAssetImportOptions& b)
{
    // Different inputs can be the same format: 96000 and 22050 both become 44100, so with equal
    // depth codes the result is true.
    const auto first = normaliseAudioImportOptions (a);
    const auto second = normaliseAudioImportOptions (b);
    return std::abs (first.targetSampleRate - second.targetSampleRate) < 1.0 && first.bitDepth == second.bitDepth;
}

juce::String audioImportSampleRateText (double sampleRate)
{
    // The depth 2 only fills the struct; the rate alone is read from the result.
    const auto normalised = normaliseAudioImportOptions ({sampleRate, 2}).targetSampleRate;
    return juce::String (juce::roundToInt (normalised)) + " HZ";
}

juce::String audioImportBitDepthText (int bitDepth)
{
    switch (bitDepth)
    {
    case 1:
        return "16 BIT";
    case 3:
        return "32 BIT FLOAT";
    default:
        return "24 BIT";
    }
}

juce::String audioImportBitRateSettingText (int bitDepth)
{
    switch (bitDepth)
    {
    case 1:
        return "16";
    case 3:
        return "32f";
    default:
        return "24";
    }
}

ParsedAudioImportBitDepth parseAudioImportBitDepth (const juce::String& text)
{
    // Upper case without separators leaves few spellings to compare: " 32-bit float " becomes
    // "32BITFLOAT", and the stored "32f" becomes "32F".
    const auto word = text.trim().toUpperCase().removeCharacters (" \t\r\n-_");

    if (word == "16" || word == "16BIT")
        return {1, true};

    if (word == "24" || word == "24BIT")
        return {2, true};

    if (word == "32" || word == "32BIT" || word == "32F" || word == "32FLOAT" || word == "32BITFLOAT")
        return {3, true};

    return {};
}

juce::String audioImportChangeStepName (const project::AudioAssetImportOptions& before,
                                        const project::AudioAssetImportOptions& after)
{
    const auto from = normaliseAudioImportOptions (before);
    const auto to = normaliseAudioImportOptions (after);
    // Normalised rates are either equal or 3900 Hz apart, so the 1 Hz threshold merely avoids an
    // exact comparison of doubles.
    const auto rateChanged = std::abs (from.targetSampleRate - to.targetSampleRate) >= 1.0;
    const auto depthChanged = from.bitDepth != to.bitDepth;

    if (rateChanged && depthChanged)
        return "Change audio import format to " + audioImportSampleRateText (to.targetSampleRate) + " / " +
               audioImportBitDepthText (to.bitDepth);

    if (rateChanged)
        return "Change SAMPLE RATE to " + audioImportSampleRateText (to.targetSampleRate) + " for audio import";

    if (depthChanged)
        return "Change BIT RATE to " + audioImportBitDepthText (to.bitDepth) + " for audio import";

    // An empty name tells the caller that nothing changed once both formats are normalised, as
    // with 44100 to 32000 at the same depth.
    return {};
}

project::AudioAssetImportOptions loadAudioImportOptions (const juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return normaliseAudioImportOptions ({44100.0, 2});

    const auto rate = settings->getDoubleValue (audioImportSettingKeys::sampleRate, 44100.0);
    // The recognised flag is not needed here, since an unreadable text already carries code 2.
    const auto depth = parseAudioImportBitDepth (settings->getValue (audioImportSettingKeys::bitRate, "24"));
    return normaliseAudioImportOptions ({rate, depth.bitDepth});
}

void storeAudioImportOptions (juce::PropertiesFile& settings, const project::AudioAssetImportOptions& options)
{
    const auto normalised = normaliseAudioImportOptions (options);
    settings.setValue (audioImportSettingKeys::sampleRate, juce::roundToInt (normalised.targetSampleRate));
    settings.setValue (audioImportSettingKeys::bitRate, audioImportBitRateSettingText (normalised.bitDepth));
}

} // namespace qo::desktop
