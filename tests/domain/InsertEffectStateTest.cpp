/*
 * Exercises single inserts, chains of them and the edits made on a chain: validity, the active
 * count and its limit, id creation, lookup and parameter changes. Two helpers build inserts with
 * fixed ids, so the tests can address them and repeat an id on purpose. Parameter values start
 * from the catalogue's defaults, and several expectations rest on those, such as delay's 0.5 in
 * slot 1.
 */
#include "domain/InsertEffectState.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace qo::domain;

namespace
{
// Fills the slots with the type's defaults, so the result is valid when the id is not empty and
// the type is offered. Neither is checked here, which lets tests build broken inserts.
InsertEffectState insertEffectStateInternalInsert (std::string id, InsertEffectType type, bool bypassed = false)
{
    InsertEffectState insert;
    insert.id = std::move (id);
    insert.kind = InsertEffectKind::internalEffect;
    insert.type = type;
    insert.bypassed = bypassed;
    insert.params = defaultInsertEffectParameters (type);
    return insert;
}

// Sets only the three plug-in fields that validity needs; the descriptive name, type and params
// stay as constructed.
InsertEffectState insertEffectStatePluginInsert (std::string id)
{
    InsertEffectState insert;
    insert.id = std::move (id);
    insert.kind = InsertEffectKind::externalPlugin;
    insert.plugin.name = "Space";
    insert.plugin.formatName = "VST3";
    insert.plugin.identifier = "VST3-Space-1234";
    return insert;
}

bool isLowerHex (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
} // namespace

TEST (InsertEffectState, InternalInsertsMustUseAnOfferedTypeWithParametersInRange)
{
    // Validity must follow the catalogue's availability for each number: 18 is refused and 19
    // accepted.
    for (int value = 0; value < 20; ++value)
    {
        const auto type = static_cast<InsertEffectType> (value);
        EXPECT_EQ (insertEffectStateInternalInsert ("a", type).isValid(), isAvailableInsertEffectType (type)) << value;
    }

    using T = InsertEffectType;
    for (auto type : {T::pitch, T::pitchFree, T::timeStretch, T::stutter})
        EXPECT_FALSE (isValidInsertChain (
            {insertEffectStateInternalInsert ("a", T::reverb), insertEffectStateInternalInsert ("b", type)}))
            << insertEffectTypeId (type);

    auto outOfRange = insertEffectStateInternalInsert ("a", T::comp);
    outOfRange.params[4] = 1.01f; // an unnamed slot still counts
    EXPECT_FALSE (outOfRange.isValid());
    // Ordered comparisons with NaN are false, so a check written as "below 0 or above 1" would let
    // it through; the range check has to refuse it as well.
    outOfRange.params[4] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (outOfRange.isValid());
    outOfRange.params[4] = -0.01f;
    EXPECT_FALSE (outOfRange.isValid());
    outOfRange.params[4] = 1.0f;
    EXPECT_TRUE (outOfRange.isValid());

    EXPECT_FALSE (insertEffectStateInternalInsert ("", T::comp).isValid());
    // The catalogue gives number 20 the id and label of delay, yet an insert of that type is still
    // invalid.
    EXPECT_FALSE (insertEffectStateInternalInsert ("a", static_cast<InsertEffectType> (20)).isValid());
}

TEST (InsertEffectState, PluginInsertsNeedACompleteDescription)
{
    EXPECT_TRUE (insertEffectStatePluginInsert ("p").isValid());

    auto noIdentifier = insertEffectStatePluginInsert ("p");
    noIdentifier.plugin.identifier.clear();
    EXPECT_FALSE (isValidInsertChain ({insertEffectStateInternalInsert ("a", InsertEffectType::delay), noIdentifier}));

    auto noDescriptiveName = insertEffectStatePluginInsert ("p");
    noDescriptiveName.plugin.descriptiveName.clear();
    EXPECT_TRUE (
        isValidInsertChain ({insertEffectStateInternalInsert ("a", InsertEffectType::delay), noDescriptiveName}));

    // Out-of-range params do not matter for a plug-in insert.
    auto strayParams = insertEffectStatePluginInsert ("p");
    strayParams.params[0] = 7.0f;
    EXPECT_TRUE (strayParams.isValid());

    // Kind 2 is neither internal nor external. The plug-in description is complete, so the refusal
    // comes from the kind alone.
    auto unknownKind = insertEffectStatePluginInsert ("p");
    unknownKind.kind = static_cast<InsertEffectKind> (2);
    EXPECT_FALSE (unknownKind.isValid());
    EXPECT_FALSE (unknownKind.isInternalEffect());
    EXPECT_FALSE (unknownKind.isExternalPlugin());
}

TEST (InsertEffectState, EmptyChainIsValidAndCountsNothing)
{
    EXPECT_TRUE (isValidInsertChain ({}));
    EXPECT_EQ (countActiveInserts ({}), 0);
}

// Only the bypass flag decides: the plug-in counts, the bypassed delay does not, and an insert
// with an empty id counts as long as it is active.
TEST (InsertEffectState, ActiveCountIgnoresKindAndValidity)
{
    const InsertChain chain{insertEffectStateInternalInsert ("a", InsertEffectType::reverb),
                            insertEffectStatePluginInsert ("b"),
                            insertEffectStateInternalInsert ("c", InsertEffectType::delay, true)};
    EXPECT_EQ (countActiveInserts (chain), 2);

    auto bypassedInvalid = insertEffectStateInternalInsert ("", InsertEffectType::stutter, true);
    EXPECT_EQ (countActiveInserts ({bypassedInvalid}), 0);
    auto activeInvalid = insertEffectStateInternalInsert ("", InsertEffectType::stutter);
    EXPECT_EQ (countActiveInserts ({activeInvalid}), 1);
}

// The count after the swap is the project count minus the active inserts of the old chain plus
// those of the new one, and it may be at most 32. So 31 - 2 + 3 = 32 fits and 32 - 2 + 3 = 33 does
// not. A project far over the limit gets no exception: 40 - 3 + 2 = 39 is refused although the
// swap lowers the count.
TEST (InsertEffectState, ActiveLimitComparesTheProjectCountAfterTheSwap)
{
    const auto reverb = insertEffectStateInternalInsert ("a", InsertEffectType::reverb);
    const auto delay = insertEffectStateInternalInsert ("b", InsertEffectType::delay);
    const InsertChain two{reverb, delay};
    const InsertChain three{reverb, delay, insertEffectStateInternalInsert ("c", InsertEffectType::comp)};
    const InsertChain threeOneBypassed{reverb, delay,
                                       insertEffectStateInternalInsert ("c", InsertEffectType::comp, true)};

    EXPECT_TRUE (fitsActiveInsertLimit (31, two, three));
    EXPECT_FALSE (fitsActiveInsertLimit (32, two, three));
    EXPECT_TRUE (fitsActiveInsertLimit (32, two, threeOneBypassed));
    EXPECT_TRUE (fitsActiveInsertLimit (33, three, two));
    EXPECT_FALSE (fitsActiveInsertLimit (40, three, two));
    EXPECT_FALSE (fitsActiveInsertLimit (40, two, two));
    EXPECT_TRUE (fitsActiveInsertLimit (
        0, {}, InsertChain (32, insertEffectStateInternalInsert ("x", InsertEffectType::reverb))));
    EXPECT_FALSE (fitsActiveInsertLimit (
        0, {}, InsertChain (33, insertEffectStateInternalInsert ("x", InsertEffectType::reverb))));
}

TEST (InsertEffectState, NewIdsAreThirtyTwoHexDigitsAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const auto id = makeInsertEffectId();
        ASSERT_EQ (id.size(), 32u);
        for (char c : id)
            ASSERT_TRUE (isLowerHex (c)) << id;
        EXPECT_EQ (id[12], '4') << id; // random-UUID version digit
        // The set's insert reports false for a value it already holds, which is how a repeated id
        // shows up.
        EXPECT_TRUE (seen.insert (id).second) << id;
    }
}

TEST (InsertEffectState, NewInternalInsertIsActiveWithTheTypeDefaults)
{
    const auto insert = makeInternalInsertEffect (InsertEffectType::comp);
    EXPECT_EQ (insert.id.size(), 32u);
    EXPECT_TRUE (insert.isInternalEffect());
    EXPECT_EQ (insert.type, InsertEffectType::comp);
    EXPECT_FALSE (insert.bypassed);
    EXPECT_EQ (insert.params, defaultInsertEffectParameters (InsertEffectType::comp));
    EXPECT_TRUE (insert.isValid());
    EXPECT_NE (insert.id, makeInternalInsertEffect (InsertEffectType::comp).id);

    auto plugin = insertEffectStatePluginInsert ("unused").plugin;
    const auto hosted = makeExternalPluginInsertEffect (plugin);
    EXPECT_TRUE (hosted.isExternalPlugin());
    EXPECT_EQ (hosted.plugin, plugin);
    EXPECT_TRUE (hosted.isValid());
}

TEST (InsertEffectState, FindReturnsTheFirstExactIdMatch)
{
    InsertChain chain{insertEffectStateInternalInsert ("a", InsertEffectType::reverb),
                      insertEffectStateInternalInsert ("b", InsertEffectType::delay),
                      insertEffectStateInternalInsert ("b", InsertEffectType::comp)};
    ASSERT_NE (findInsertEffect (chain, "b"), nullptr);
    // The result points at the chain's own element, and with two inserts named b it is the earlier
    // one.
    EXPECT_EQ (findInsertEffect (chain, "b"), &chain[1]);
    EXPECT_EQ (findInsertEffect (chain, "B"), nullptr);
    EXPECT_EQ (findInsertEffect (chain, "b "), nullptr);
    EXPECT_EQ (findInsertEffect (chain, ""), nullptr);
}

TEST (InsertEffectState, SetParameterClampsAndAnswersWhetherAValueChanged)
{
    InsertChain chain{insertEffectStateInternalInsert ("a", InsertEffectType::reverb),
                      insertEffectStateInternalInsert ("b", InsertEffectType::delay)};

    // Delay starts with slot 0 at 0, so 1.7 clamps to 1.0 and counts as a change. After that
    // 1.00005 clamps to the stored 1.0, and 0.99995 is only 0.00005 away, so both answer false and
    // the 1.0 stays.
    EXPECT_TRUE (setInsertParameter (chain, "b", 0, 1.7f));
    EXPECT_EQ (chain[1].params[0], 1.0f);
    EXPECT_FALSE (setInsertParameter (chain, "b", 0, 1.00005f));
    EXPECT_FALSE (setInsertParameter (chain, "b", 0, 0.99995f));
    EXPECT_EQ (chain[1].params[0], 1.0f);

    EXPECT_TRUE (setInsertParameter (chain, "b", 2, -3.0f));
    EXPECT_EQ (chain[1].params[2], 0.0f);

    // Slots beyond the type's named parameters are still stored.
    EXPECT_TRUE (setInsertParameter (chain, "b", 4, 0.25f));
    EXPECT_EQ (chain[1].params[4], 0.25f);
}

TEST (InsertEffectState, SetParameterRefusalsLeaveTheChainUnchanged)
{
    InsertChain chain{insertEffectStateInternalInsert ("a", InsertEffectType::reverb),
                      insertEffectStateInternalInsert ("b", InsertEffectType::delay)};
    const auto before = chain;

    struct Case
    {
        const char* id;
        std::int32_t index;
        float value;
    };
    // The slots are 0 to 4, so 5 and -1 are out of range, and c, B and the empty text match no
    // insert. Refusing NaN matters because a stored NaN would make the insert invalid.
    const Case cases[] = {
        {"b", 5, 0.5f},     {"b", -1, 0.5f}, {"c", 0, 0.5f},
        {"B", 0, 0.5f},     {"", 0, 0.5f},   {"b", 0, std::numeric_limits<float>::quiet_NaN()},
        {"b", 1, 0.50005f}, // within the tolerance of the stored 0.5
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (setInsertParameter (chain, c.id, c.index, c.value)) << c.id << " " << c.index << " " << c.value;
        EXPECT_EQ (chain, before);
    }
}

TEST (InsertEffectState, SetParameterChangesOnlyTheFirstInsertWithTheId)
{
    InsertChain chain{insertEffectStateInternalInsert ("a", InsertEffectType::reverb),
                      insertEffectStateInternalInsert ("a", InsertEffectType::delay)};
    // Slot 1 starts at 0.5 in both reverb and delay, so the second insert shows whether the edit
    // went past the first match.
    EXPECT_TRUE (setInsertParameter (chain, "a", 1, 0.9f));
    EXPECT_EQ (chain[0].params[1], 0.9f);
    EXPECT_EQ (chain[1].params[1], 0.5f);
}
