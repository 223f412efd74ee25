/*
 * Takes typed values out of a command's arguments in two layers. The lower readers look up one
 * property and check its type; the upper ones build on them to find a file, a slot or a list of
 * tags. Failure shows only as a fallback, an empty list or no value, so the caller has to test for
 * it.
 */
#include "desktop/browser/BrowserToolArguments.h"

#include "desktop/browser/BrowserTagState.h"

#include <cmath>

namespace qo::desktop
{

juce::var browserArgument (const juce::var& arguments, const juce::Identifier& name)
{
    if (auto* object = arguments.getDynamicObject())
        return object->getProperty (name);

    return {};
}

juce::String browserStringArgument (const juce::var& arguments, const juce::Identifier& name,
                                    const juce::String& fallback)
{
    const auto value = browserArgument (arguments, name);
    return value.isString() ? value.toString() : fallback;
}

juce::StringArray browserStringArrayArgument (const juce::var& arguments, const juce::Identifier& name)
{
    juce::StringArray texts;

    // The pointer outlives the temporary var it came from, because JUCE vars share one array by
    // reference and the arguments still hold it.
    if (const auto* array = browserArgument (arguments, name).getArray())
        for (const auto& element : *array)
            if (element.isString())
                texts.add (element.toString());

    return texts;
}

juce::int64 browserIntArgument (const juce::var& arguments, const juce::Identifier& name, juce::int64 fallback)
{
    const auto value = browserArgument (arguments, name);

    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);

    if (value.isDouble())
    {
        // The bound below lies just under 2 to the power 63 (about 9.22e18), as casting a double
        // outside the integer's range is undefined. 2.9 gives 2 and -0.5 gives 0.
        const auto number = static_cast<double> (value);

        // Cut toward zero; a value no integer holds is as good as missing.
        if (std::isfinite (number) && std::abs (number) < 9.0e18)
            return static_cast<juce::int64> (number);
    }

    return fallback;
}

std::optional<juce::File> resolveBrowserFileArgument (const juce::var& arguments, const std::vector<BrowserEntry>& rows)
{
    // A path that is not empty settles the matter: when it is refused, the index is not tried.
    if (const auto path = browserStringArgument (arguments, "path").trim(); path.isNotEmpty())
    {
        // Only a path from the root: the program has no working folder a client could know, and
        // "~" is no path of the file system.
        if (! path.startsWithChar ('/'))
            return std::nullopt;

        return juce::File (path);
    }

    if (auto* object = arguments.getDynamicObject(); object != nullptr && object->hasProperty ("index"))
    {
        const auto index = browserIntArgument (arguments, "index", -1);

        // Checked while still signed: as an unsigned position, -1 would become a huge number. The
        // fallback of -1 fails here too, so a mistyped index picks no row.
        if (index >= 0 && index < static_cast<juce::int64> (rows.size()))
        {
            const auto& row = rows[static_cast<std::size_t> (index)];

            if (! row.isInstrument)
                return row.file;
        }
    }

    return std::nullopt;
}

std::optional<int> readBrowserSlotIndex (const juce::var& arguments)
{
    // The fallback 0 lies outside 3 to 10, so a missing slot is refused by the same test as a
    // wrong one. 10.7 is cut to 10 and accepted.
    const auto slot = browserIntArgument (arguments, "slotIndex", 0);

    if (slot >= 3 && slot <= 10)
        return static_cast<int> (slot);

    return std::nullopt;
}

juce::StringArray readBrowserTagList (const juce::var& arguments, const juce::StringArray& available)
{
    juce::StringArray tags;

    for (const auto& entry : browserStringArrayArgument (arguments, "tags"))
    {
        const auto tag = entry.trim().toUpperCase();

        if (tag.isEmpty())
            continue;

        // With KICK and SNARE available, "kick", "foo" gives nothing at all, yet "kick", "snare",
        // "foo" gives both tags, as the loop ends before it sees the third.
        if (! available.contains (tag, true))
            return {};

        if (! tags.contains (tag, true))
            tags.add (tag);

        if (tags.size() == 2)
            break;
    }

    return tags;
}

juce::StringArray readAvailableBrowserTags (const juce::var& arguments, const juce::StringArray& available)
{
    juce::StringArray tags;

    // Unlike readBrowserTagList, an unknown entry costs only itself and there is no limit of two:
    // "kick", "foo" gives KICK.
    for (const auto& entry : browserStringArrayArgument (arguments, "tags"))
        if (const auto tag = normaliseBrowserTag (entry);
            tag.isNotEmpty() && containsTagIgnoringCase (available, tag) && ! containsTagIgnoringCase (tags, tag))
            tags.add (tag);

    return tags;
}

} // namespace qo::desktop
