/*
 * Converts between source id text and channel numbers, and puts input choices in the order they
 * are offered. Parsing and building share the two prefix constants, so an id built here reads back
 * to the same channel. Sorting relies on the name helpers: the label yields a channel name, and
 * the name a group and a number.
 */
#include "audio/devices/InputSourceIds.h"

#include <algorithm>
#include <tuple>

namespace qo::audio
{

int parseInputSourceChannel (const juce::String& sourceId)
{
    // Neither prefix begins the other, so the order tried does not matter. Text without a leading
    // number reads as channel 0, not -1.
    for (const auto* prefix : {deviceMonoSourcePrefix, deviceSourcePrefix})
        if (sourceId.startsWith (prefix))
            return std::max (0, sourceId.substring (juce::String (prefix).length()).getIntValue());

    return -1;
}

int inputSourceChannelCount (const juce::String& sourceId)
{
    if (sourceId.startsWith (deviceMonoSourcePrefix))
        return 1;

    return sourceId.startsWith (deviceSourcePrefix) ? 2 : 0;
}

juce::String makeInputSourceId (int firstChannel, int channelCount)
{
    return juce::String (channelCount < 2 ? deviceMonoSourcePrefix : deviceSourcePrefix) +
           juce::String (std::max (0, firstChannel));
}

int firstNumberInText (const juce::String& text, int fallback)
{
    // A minus sign is skipped: "In -5" gives 5.
    for (int i = 0; i < text.length(); ++i)
        if (juce::CharacterFunctions::isDigit (text[i]))
            return text.substring (i).getIntValue();

    return fallback;
}

juce::String channelChoiceName (const AudioChannelChoice& choice)
{
    const auto name = choice.label.fromFirstOccurrenceOf (" - ", false, false);
    // A label ending in " - " has no name after it and stays whole.
    return choice.label.contains (" - ") && name.isNotEmpty() ? name : choice.label;
}

bool isAdatChannelChoice (const AudioChannelChoice& choice)
{
    return channelChoiceName (choice).containsIgnoreCase ("ADAT");
}

int channelChoiceSortNumber (const AudioChannelChoice& choice)
{
    const auto fallback = choice.firstChannel + 1;
    const auto name = channelChoiceName (choice);

    if (! isAdatChannelChoice (choice))
        return firstNumberInText (name, fallback);

    // Digits before the word are passed over: "Slot 2 ADAT 5" sorts by 5.
    const auto position = name.toUpperCase().indexOf ("ADAT");
    return firstNumberInText (name.substring (position + 4), fallback);
}

void sortInputChannelChoices (std::vector<AudioChannelChoice>& choices)
{
    const auto key = [] (const AudioChannelChoice& choice)
    {
        // ADAT outweighs width: ordinary singles 0, ordinary pairs 1, ADAT singles 2, ADAT pairs
        // 3.
        const auto group = 2 * (isAdatChannelChoice (choice) ? 1 : 0) + (choice.channelCount > 1 ? 1 : 0);
        return std::make_tuple (group, channelChoiceSortNumber (choice), choice.firstChannel, choice.channelCount);
    };

    std::stable_sort (choices.begin(), choices.end(),
                      [&key] (const AudioChannelChoice& a, const AudioChannelChoice& b)
                      {
                          const auto keyA = key (a);
                          const auto keyB = key (b);

                          if (keyA != keyB)
                              return keyA < keyB;

                          // Unicode code points, as the labels are compared elsewhere.
                          return a.label.compare (b.label) < 0;
                      });
}

} // namespace qo::audio
