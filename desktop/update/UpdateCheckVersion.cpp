/*
 * Orders two version texts by cutting each into typed parts and walking both lists side by side.
 * The first pair that differs decides; when the shorter list runs out, the next part of the longer
 * one does. The helpers hold no state, and each text is split afresh on every comparison.
 */
#include "desktop/update/UpdateCheckVersion.h"

#include <algorithm>
#include <vector>

namespace qo::desktop
{
namespace
{
    enum class PartKind
    {
        number,
        separator,
        word
    };

    struct VersionPart
    {
        PartKind kind;
        juce::String text;
    };

    // Only ASCII digits count as numbers and only ASCII punctuation as separators, so a letter, a
    // control character or a digit of another script falls through to word.
    PartKind kindOf (juce::juce_wchar c)
    {
        if (c >= '0' && c <= '9')
            return PartKind::number;
        if (c == '.' || juce::CharacterFunctions::isWhitespace (c))
            return PartKind::separator;
        if (c < 128 && juce::CharacterFunctions::isPrintable (c) && ! juce::CharacterFunctions::isLetterOrDigit (c))
            return PartKind::separator;
        return PartKind::word;
    }

    std::vector<VersionPart> split (const juce::String& version)
    {
        std::vector<VersionPart> parts;
        for (auto p = version.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            const auto kind = kindOf (c);
            // Separators never merge: "1..2" has two of them.
            if (parts.empty() || parts.back().kind != kind || kind == PartKind::separator)
                parts.push_back ({kind, {}});
            parts.back().text += juce::String::charToString (c);
        }
        return parts;
    }

    // For "10" against "9" the longer run wins, 2 digits to 1. "007" and "7" both trim to "7" and
    // tie, and "0" and "000" both trim to an empty text and tie.
    int compareNumbers (const juce::String& a, const juce::String& b)
    {
        // Digit runs may be longer than any integer type holds: compare
        // without leading zeros, first by length, then digit by digit.
        const auto trimmedA = a.trimCharactersAtStart ("0");
        const auto trimmedB = b.trimCharactersAtStart ("0");
        if (trimmedA.length() != trimmedB.length())
            return trimmedA.length() < trimmedB.length() ? -1 : 1;
        return trimmedA.compare (trimmedB);
    }

    int rank (PartKind kind)
    {
        switch (kind)
        {
        case PartKind::number:
            return 2;
        case PartKind::separator:
            return 1;
        case PartKind::word:
            return 0;
        }
        return 0;
    }

    // True when nothing from the given part on is a word or a non-zero number. For "1.0.0" against
    // "1.0" the tail is "." and "0", so it holds; for "1.0.1" the last part breaks it.
    bool isZeroTail (const std::vector<VersionPart>& parts, size_t from)
    {
        for (auto i = from; i < parts.size(); ++i)
        {
            if (parts[i].kind == PartKind::word)
                return false;
            if (parts[i].kind == PartKind::number && parts[i].text.trimCharactersAtStart ("0").isNotEmpty())
                return false;
        }
        return true;
    }
} // namespace

int compareUpdateVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = split (a);
    const auto partsB = split (b);
    const auto common = std::min (partsA.size(), partsB.size());

    for (size_t i = 0; i < common; ++i)
    {
        const auto& partA = partsA[i];
        const auto& partB = partsB[i];
        if (partA.kind != partB.kind)
            return rank (partA.kind) < rank (partB.kind) ? -1 : 1;

        // Two separators leave the order at 0 whatever their characters are, so "1-2" and "1.2"
        // compare as the same version.
        int order = 0;
        if (partA.kind == PartKind::number)
            order = compareNumbers (partA.text, partB.text);
        else if (partA.kind == PartKind::word)
            order = partA.text.compare (partB.text);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }

    if (partsA.size() == partsB.size())
        return 0;

    const auto& longer = partsA.size() > partsB.size() ? partsA : partsB;
    const int longerIsA = partsA.size() > partsB.size() ? 1 : -1;
    // The sizes differ here, so the longer list has a part at index common. The word test comes
    // before the tail test because a word reverses the result: with a = "1.0b1" and b = "1.0",
    // longerIsA is 1 and the answer is -1.
    if (longer[common].kind == PartKind::word)
        return -longerIsA;
    if (isZeroTail (longer, common))
        return 0;
    return longerIsA;
}

} // namespace qo::desktop
