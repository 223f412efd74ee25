/*
 * Checks when a hosted plug-in description counts as complete and which of its names is shown,
 * mostly by blanking one field at a time in a complete sample.
 */
#include "domain/ExternalPluginInsertState.h"

#include <gtest/gtest.h>

using namespace qo::domain;

namespace
{
ExternalPluginInsertState completePlugin()
{
    ExternalPluginInsertState plugin;
    plugin.name = "Space";
    plugin.descriptiveName = "Space Reverb";
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Space-1234";
    return plugin;
}
} // namespace

TEST (ExternalPluginInsertState, ConstructedWithNoteSixtyAndZeroIds)
{
    const ExternalPluginInsertState plugin;
    EXPECT_EQ (plugin.padNoteMidi, 60);
    EXPECT_EQ (plugin.uniqueId, 0);
    EXPECT_EQ (plugin.deprecatedUid, 0);
    EXPECT_FALSE (plugin.isValid());
}

// The three required fields are blanked one by one, each on a fresh copy, so a failure points at a
// single field; the descriptive name may stay empty.
TEST (ExternalPluginInsertState, CompleteNeedsNameFormatAndIdentifier)
{
    EXPECT_TRUE (completePlugin().isValid());

    auto noName = completePlugin();
    noName.name.clear();
    EXPECT_FALSE (noName.isValid());

    auto noFormat = completePlugin();
    noFormat.formatName.clear();
    EXPECT_FALSE (noFormat.isValid());

    auto noIdentifier = completePlugin();
    noIdentifier.identifier.clear();
    EXPECT_FALSE (noIdentifier.isValid());

    auto onlyRequired = completePlugin();
    onlyRequired.descriptiveName.clear();
    EXPECT_TRUE (onlyRequired.isValid());
}

TEST (ExternalPluginInsertState, DisplayNamePrefersDescriptiveName)
{
    auto plugin = completePlugin();
    EXPECT_EQ (plugin.displayName(), "Space Reverb");
    // With the descriptive name empty, displayName falls back to the plain name.
    plugin.descriptiveName.clear();
    EXPECT_EQ (plugin.displayName(), "Space");
}
