/*
 * Turns loosely typed `juce::var` values into checked settings. Each reader branches on the type
 * the value really holds, brings numbers into range before converting them, and answers with an
 * empty result instead of an error when nothing usable is left.
 */
#include "desktop/settings/SettingToolArguments.h"

#include "desktop/settings/AudioImportSettings.h"

#include <cmath>
#include <limits>

namespace qo::desktop
{

std::optional<int> readBlockSizeArgument (const juce::var& value)
{
    juce::int64 size = 0;

    // A bool, null, array or object matches no branch, leaves the size at 0 and is refused by the
    // range check below.
    if (value.isInt() || value.isInt64())
        size = static_cast<juce::int64> (value);
    else if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (! std::isfinite (number))
            return std::nullopt;

        // Clamped first because converting a double outside the integer's range is undefined.
        // 512.9 becomes 512, 0.5 becomes 0 and is refused, and 5e12 becomes 1000000000, which
        // still passes.
        size = static_cast<juce::int64> (std::clamp (number, -1.0, 1.0e9));
    }
    else if (value.isString())
    {
        // Signs and points vanish with the letters, so "-512" and "51.2" both read 512.
        const auto digits = value.toString().retainCharacters ("0123456789");

        // More digits than any device size has would only overflow the reading.
        if (digits.isEmpty() || digits.length() > 9)
            return std::nullopt;

        size = digits.getLargeIntValue();
    }

    if (size <= 0 || size > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (size);
}

std::optional<double> readImportSampleRateArgument (const juce::var& value)
{
    double rate = 0.0;

    if (value.isInt() || value.isInt64() || value.isDouble())
        rate = static_cast<double> (value);
    else if (value.isString())
        rate = value.toString().retainCharacters ("0123456789.").getDoubleValue();

    // The offered constant is returned, not the value read: 44100.6 gives exactly 44100. "44.1
    // kHz" reads 44.1 and matches neither; NaN fails both comparisons too.
    for (const auto offered : {44100.0, 48000.0})
        if (std::abs (rate - offered) <= 1.0)
            return offered;

    return std::nullopt;
}

std::optional<int> readImportBitDepthArgument (const juce::var& value)
{
    juce::String text;

    if (value.isInt() || value.isInt64())
        text = juce::String (static_cast<juce::int64> (value));
    else if (value.isDouble())
    {
        // 32.0 is the number 32; a fraction is no depth.
        const auto number = static_cast<double> (value);

        // The bound of a million also keeps the cast below within range.
        if (! std::isfinite (number) || number != std::floor (number) || std::abs (number) > 1.0e6)
            return std::nullopt;

        text = juce::String (static_cast<juce::int64> (number));
    }
    else if (value.isString())
        text = value.toString();
    else
        return std::nullopt;

    const auto parsed = parseAudioImportBitDepth (text);
    return parsed.recognised ? std::optional<int> (parsed.bitDepth) : std::nullopt;
}

juce::String readInputSourceIdArguments (const juce::var& arguments)
{
    const auto* object = arguments.getDynamicObject();

    if (object == nullptr)
        return {};

    // The mere presence of "sourceId" decides: a blank one returns an empty id and "firstChannel"
    // is not looked at.
    if (object->hasProperty ("sourceId"))
        return object->getProperty ("sourceId").toString().trim();

    if (! object->hasProperty ("firstChannel"))
        return {};

    const auto first = object->getProperty ("firstChannel");
    // A first channel that is not a number counts as 0, even the text "3". Numbers are clamped
    // before the cast, then truncated: 2.9 gives 2, -5 gives 0.
    const auto firstChannel =
        first.isInt() || first.isInt64() || first.isDouble()
            ? std::max<juce::int64> (0,
                                     static_cast<juce::int64> (std::clamp (static_cast<double> (first), -1.0, 1.0e6)))
            : juce::int64 (0);
    const auto count = object->getProperty ("channelCount");
    const auto channelCount =
        object->hasProperty ("channelCount") && (count.isInt() || count.isInt64() || count.isDouble())
            ? static_cast<double> (count)
            : 2.0;

    // First channel 2 with count 1 gives "device-mono:2"; with no count it gives "device:2".
    return (channelCount < 2.0 ? "device-mono:" : "device:") + juce::String (firstChannel);
}

} // namespace qo::desktop
