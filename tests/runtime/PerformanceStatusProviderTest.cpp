/*
 * Installs, replaces and clears the snapshot builder of a status provider, and checks that without
 * one a default snapshot comes back.
 */
#include "runtime/PerformanceStatusProvider.h"

#include <gtest/gtest.h>

using qo::runtime::PerformanceStatusProvider;
using qo::runtime::PerformanceStatusSnapshot;

TEST (PerformanceStatusProvider, GivesTheInstalledBuildersSnapshotOrADefaultOne)
{
    PerformanceStatusProvider provider;
    EXPECT_FALSE (provider.hasSnapshotProvider());
    EXPECT_TRUE (provider.getSnapshot().deviceName.empty());

    provider.setSnapshotProvider (
        []
        {
            PerformanceStatusSnapshot snapshot;
            snapshot.deviceName = "Fake Device";
            snapshot.bufferSize = 256;
            return snapshot;
        });
    EXPECT_EQ (provider.getSnapshot().deviceName, "Fake Device");
    EXPECT_EQ (provider.getSnapshot().bufferSize, 256);

    // An empty function uninstalls the builder, so the buffer size drops from 256 to the default 0
    // rather than keeping the last snapshot.
    provider.setSnapshotProvider ({});
    EXPECT_FALSE (provider.hasSnapshotProvider());
    EXPECT_EQ (provider.getSnapshot().bufferSize, 0);
}
