/*
 * Pins the insert effect catalogue against a table that holds the expected number, id, label,
 * parameter defaults and availability of types 0 to 19. The first test compares the lookups with
 * it row by row. The later tests cover what the table can't show: menu order, exact id parsing,
 * the fallback for unknown numbers and the tolerance around a neutral value.
 */
#include "domain/InsertEffectCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace qo::domain;

namespace
{
// Casts without a range check, which lets the tests reach numbers past the table, such as 20 or
// 255.
InsertEffectType typeOf (int value)
{
    return static_cast<InsertEffectType> (value);
}
} // namespace

TEST (InsertEffectCatalogue, EveryTypeHasItsIdLabelAndParameters)
{
    // Parameters are listed in slot order, so a position here is the index into the spec, and the
    // first default doubles as the expected neutral amount.
    struct Case
    {
        int value;
        const char* id;
        const char* label;
        std::vector<std::pair<const char*, float>> parameters;
        bool offered;
    };
    // Four of the twenty rows are not offered (0, 11, 12 and 18), which leaves the sixteen that
    // the menu test counts. A new type needs a row here and, if offered, a place in that menu list
    // too.
    const Case cases[] = {
        {0, "pitch", "Pitch", {{"Amount", 0.5f}}, false},
        {1, "reverb", "Reverb", {{"Mix", 0.0f}, {"Size", 0.5f}, {"Damping", 0.45f}, {"Width", 1.0f}}, true},
        {2, "delay", "Delay", {{"Mix", 0.0f}, {"Time", 0.5f}, {"Feedback", 0.4f}}, true},
        {3, "filter-low-pass", "Filter Low Pass", {{"Cutoff", 1.0f}, {"Resonance", 0.0f}, {"Drive", 0.0f}}, true},
        {4, "filter-band-pass", "Filter Band Pass", {{"Cutoff", 0.0f}, {"Resonance", 0.0f}}, true},
        {5, "ring-mod", "Ring Mod", {{"Freq", 0.0f}, {"Mix", 0.5f}}, true},
        {6,
         "comp",
         "Comp",
         {{"Threshold", 0.0f}, {"Ratio", 0.3f}, {"Attack", 0.2f}, {"Release", 0.3f}, {"Gain", 0.0f}},
         true},
        {7, "limit", "Limit", {{"Ceiling", 0.0f}, {"Release", 0.32f}, {"Gain", 0.0f}}, true},
        {8, "eq-low", "EQ L", {{"Gain", 0.5f}, {"Freq", 0.5f}, {"Q", 0.24f}}, true},
        {9, "eq-mid", "EQ M", {{"Gain", 0.5f}, {"Freq", 0.5f}, {"Q", 0.29f}}, true},
        {10, "eq-high", "EQ H", {{"Gain", 0.5f}, {"Freq", 0.5f}, {"Q", 0.24f}}, true},
        {11, "pitch-free", "Pitch Free", {{"Amount", 0.5f}}, false},
        {12, "time-stretch", "TimeStretch", {{"Amount", 0.5f}}, false},
        {13, "filter-high-pass", "Filter High Pass", {{"Cutoff", 0.0f}, {"Resonance", 0.0f}}, true},
        {14, "flanger", "Flanger", {{"Amount", 0.0f}, {"Mix", 0.5f}}, true},
        {15, "phaser", "Phaser", {{"Amount", 0.0f}, {"Mix", 0.5f}}, true},
        {16,
         "tape-delay",
         "Tape Delay",
         {{"Mix", 0.0f}, {"Time", 0.45f}, {"Feedback", 0.45f}, {"Tone", 0.5f}, {"Flutter", 0.35f}},
         true},
        {17, "vinyl-sim", "Vinyl Sim", {{"Amount", 0.0f}, {"Noise", 0.5f}, {"Wow", 0.4f}, {"Tone", 0.5f}}, true},
        {18, "stutter", "Stutter", {{"Amount", 0.0f}}, false},
        {19,
         "drum-compressor",
         "Drum Compressor",
         {{"Threshold", 0.55f}, {"Ratio", 0.1f}, {"Attack", 0.22f}, {"Release", 0.42f}, {"Gain", 0.35f}},
         true},
    };

    for (const auto& c : cases)
    {
        const auto type = typeOf (c.value);
        EXPECT_EQ (insertEffectTypeId (type), c.id);
        EXPECT_EQ (insertEffectTypeLabel (type), c.label);
        EXPECT_EQ (isAvailableInsertEffectType (type), c.offered) << c.id;
        // Parsing the id must give back the same type, so no two rows may share an id.
        EXPECT_EQ (parseInsertEffectTypeId (c.id), type);

        const auto parameterSpec = insertEffectParameterSpec (type);
        ASSERT_EQ (parameterSpec.parameterCount, static_cast<std::int32_t> (c.parameters.size())) << c.id;
        // The loop runs over the whole slot array and not just parameterCount, so a leftover name
        // or default in an unused slot fails. For delay, slots 0 to 2 are compared with the row
        // and the rest must be empty and 0.
        for (std::size_t index = 0; index < parameterSpec.parameters.size(); ++index)
        {
            if (index < c.parameters.size())
            {
                EXPECT_EQ (parameterSpec.parameters[index].name, c.parameters[index].first) << c.id << " " << index;
                EXPECT_EQ (parameterSpec.parameters[index].defaultValue, c.parameters[index].second)
                    << c.id << " " << index;
            }
            else
            {
                EXPECT_TRUE (parameterSpec.parameters[index].name.empty()) << c.id << " " << index;
                EXPECT_EQ (parameterSpec.parameters[index].defaultValue, 0.0f) << c.id << " " << index;
            }
        }
        EXPECT_EQ (insertEffectNeutralAmount (type), c.parameters.front().second) << c.id;
    }
}

TEST (InsertEffectCatalogue, OffersSixteenTypesInMenuOrder)
{
    using T = InsertEffectType;
    // The order is the menu's own and not numeric: the high-pass filter, number 13, comes straight
    // after the low-pass, number 3.
    const std::vector<InsertEffectType> expected{
        T::filterLowPass, T::filterHighPass, T::filterBandPass, T::eqLow,    T::eqMid,     T::eqHigh,
        T::comp,          T::drumCompressor, T::limit,          T::delay,    T::tapeDelay, T::flanger,
        T::phaser,        T::reverb,         T::ringMod,        T::vinylSim,
    };
    const auto& offered = availableInsertEffectTypes();
    EXPECT_EQ (std::vector<InsertEffectType> (offered.begin(), offered.end()), expected);

    // Scanning 0 to 255 checks that the flag and the list agree in size; an unknown number flagged
    // as available would push the count past 16.
    int offeredCount = 0;
    for (int value = 0; value < 256; ++value)
        offeredCount += isAvailableInsertEffectType (typeOf (value)) ? 1 : 0;
    EXPECT_EQ (offeredCount, 16);
}

// The whole text has to match as it is: different case, surrounding spaces or extra characters
// each make parsing fail, and failure is an empty optional.
TEST (InsertEffectCatalogue, ParsingNeedsTheExactId)
{
    EXPECT_EQ (parseInsertEffectTypeId ("drum-compressor"), InsertEffectType::drumCompressor);
    EXPECT_EQ (static_cast<int> (*parseInsertEffectTypeId ("drum-compressor")), 19);
    for (const char* text : {"Delay", "delay ", " delay", "DELAY", "", "drum compressor", "filter-low-pass-x"})
        EXPECT_FALSE (parseInsertEffectTypeId (text).has_value()) << '"' << text << '"';
}

// A number past the table borrows the id and label of delay but not its spec: it has one
// parameter, Amount at 0, where the real delay has three, and it is not offered. Turning it into
// an id and back loses the number, so 20 becomes 2.
TEST (InsertEffectCatalogue, ValuesBeyondTheTableReadAsAnOneParameterDelay)
{
    for (int value : {20, 21, 100, 255})
    {
        const auto type = typeOf (value);
        EXPECT_EQ (insertEffectTypeId (type), "delay");
        EXPECT_EQ (insertEffectTypeLabel (type), "Delay");
        EXPECT_FALSE (isAvailableInsertEffectType (type));
        const auto parameterSpec = insertEffectParameterSpec (type);
        EXPECT_EQ (parameterSpec.parameterCount, 1);
        EXPECT_EQ (parameterSpec.parameters[0].name, "Amount");
        EXPECT_EQ (parameterSpec.parameters[0].defaultValue, 0.0f);
        EXPECT_EQ (insertEffectNeutralAmount (type), 0.0f);
        EXPECT_EQ (defaultInsertEffectParameters (type), (std::array<float, 5>{0, 0, 0, 0, 0}));
    }
    // The id of an out-of-range value parses back to the real delay.
    EXPECT_EQ (parseInsertEffectTypeId (insertEffectTypeId (typeOf (20))), InsertEffectType::delay);
}

// Slots without a named parameter are 0, as in reverb, which names four and leaves the fifth at 0.
TEST (InsertEffectCatalogue, DefaultParametersFillOnlyTheNamedSlots)
{
    using Five = std::array<float, 5>;
    EXPECT_EQ (defaultInsertEffectParameters (InsertEffectType::comp), (Five{0.0f, 0.3f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ (defaultInsertEffectParameters (InsertEffectType::pitch), (Five{0.5f, 0, 0, 0, 0}));
    EXPECT_EQ (defaultInsertEffectParameters (InsertEffectType::reverb), (Five{0.0f, 0.5f, 0.45f, 1.0f, 0}));
    EXPECT_EQ (defaultInsertEffectParameters (InsertEffectType::drumCompressor),
               (Five{0.55f, 0.1f, 0.22f, 0.42f, 0.35f}));
}

TEST (InsertEffectCatalogue, NeutralValuesOfParameterZero)
{
    using T = InsertEffectType;
    for (auto type : {T::pitch, T::eqLow, T::eqMid, T::eqHigh, T::pitchFree, T::timeStretch})
        EXPECT_EQ (insertEffectNeutralAmount (type), 0.5f) << insertEffectTypeId (type);
    EXPECT_EQ (insertEffectNeutralAmount (T::filterLowPass), 1.0f);
    EXPECT_EQ (insertEffectNeutralAmount (T::drumCompressor), 0.55f);
    for (auto type : {T::reverb, T::delay, T::filterBandPass, T::ringMod, T::comp, T::limit, T::filterHighPass,
                      T::flanger, T::phaser, T::tapeDelay, T::vinylSim, T::stutter})
        EXPECT_EQ (insertEffectNeutralAmount (type), 0.0f) << insertEffectTypeId (type);
}

// Values outside 0 to 1 count as the nearest bound before they are compared with the neutral
// amount. For the low-pass filter 1.3 becomes 1.0 and is neutral, 0.99995 is off by 0.00005 and
// passes, and 0.999 is off by 0.001 and fails. Number 42 uses the fallback neutral amount of 0.
TEST (InsertEffectCatalogue, AtNeutralToleratesOneTenThousandthAndClamps)
{
    using T = InsertEffectType;
    struct Case
    {
        InsertEffectType type;
        float value;
        bool neutral;
    };
    const Case cases[] = {
        {T::filterLowPass, 0.99995f, true},
        {T::filterLowPass, 1.3f, true},
        {T::filterLowPass, 1.0f, true},
        {T::filterLowPass, 0.999f, false},
        {T::eqMid, 0.50005f, true},
        {T::eqMid, 0.5f, true},
        {T::eqMid, 0.5002f, false},
        {T::eqMid, 0.4998f, false},
        {T::drumCompressor, 0.55f, true},
        {T::drumCompressor, 0.6f, false},
        {T::reverb, 0.001f, false},
        {T::reverb, 0.00005f, true},
        {T::reverb, 0.0f, true},
        {T::reverb, -2.0f, true},
        {typeOf (42), 0.0f, true},
        {typeOf (42), 0.5f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isInsertEffectAtNeutral (c.type, c.value), c.neutral)
            << insertEffectTypeId (c.type) << " at " << c.value;
}
