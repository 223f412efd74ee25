/*
 * Builds random JSON-like trees from a seeded generator. `value` picks a kind for each node, calls
 * itself for the members of lists and objects, and leaves strings and floating-point values to
 * `text` and `number`. Each draw advances the one generator, so a document depends on the seed and
 * on the draws made before it.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace qo::test
{

/** Random documents with the kinds of values the stores write, and texts with every escape. */
struct RandomJson
{
    explicit RandomJson (std::uint32_t seed)
        : random (seed)
    {
    }

    // Gives 0 to limit - 1; `limit` must be above zero, as it is the divisor.
    int below (int limit) { return static_cast<int> (random() % static_cast<std::uint32_t> (limit)); }

    juce::String text()
    {
        static const juce::juce_wchar pieces[] = {'a',  'Z', ' ', '"', '\\', '/',    '\n',    '\r',
                                                  '\t', 1,   31,  127, 0xe9, 0x20ac, 0x1f3b5, 0x10ffff};
        juce::String result;

        for (int i = below (12); i > 0; --i)
            result += juce::String::charToString (pieces[below (static_cast<int> (std::size (pieces)))]);

        return result;
    }

    juce::var value (int depth)
    {
        // The last two kinds hold further values, so dropping them ends the recursion: from `value
        // (0)`, containers can stand at depths 0 to 3, and depth 4 has leaves alone.
        switch (below (depth > 3 ? 6 : 8))
        {
        case 0:
            return below (2) == 0;
        case 1:
            return below (2000000) - 1000000;
        case 2:
            // Shifted by 31, a 32-bit draw stays under bit 63, so the result is never negative.
            return static_cast<juce::int64> ((static_cast<juce::uint64> (random()) << 31) |
                                             static_cast<juce::uint64> (random()));
        case 3:
            return number();
        case 4:
            return text();
        case 5:
            return below (4) == 0 ? juce::var::undefined() : juce::var();
        case 6:
        {
            juce::Array<juce::var> list;
            for (int i = below (5); i > 0; --i)
                list.add (value (depth + 1));
            return list;
        }
        default:
        {
            juce::DynamicObject::Ptr object (new juce::DynamicObject());
            // Names can repeat, and a repeated one replaces the earlier value, so fewer properties
            // than drawn may remain.
            for (int i = below (5); i > 0; --i)
                object->setProperty (juce::Identifier ("k" + juce::String (below (9)) + text().retainCharacters ("aZ")),
                                     value (depth + 1));
            return juce::var (object.get());
        }
        }
    }

    /** Plain fractions, whole numbers, tiny and huge magnitudes, and any bit pattern (non-finite too). */
    double number()
    {
        switch (below (4))
        {
        case 0:
            return (below (2000000) - 1000000) / 7.0;
        case 1:
            return static_cast<double> (below (2000000) - 1000000);
        case 2:
            return (below (2) == 0 ? 1.0e-12 : 1.0e17) * (below (1000) + 1) / 3.0;
        default:
        {
            const auto bits = (static_cast<std::uint64_t> (random()) << 32) | random();
            double value = 0.0;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }
        }
    }

    std::mt19937 random;
};

} // namespace qo::test
