#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*
    Where projects and their work files live on this machine.

    The library and exports folders are in the user's Documents folder (JUCE's
    userDocumentsDirectory: XDG_DOCUMENTS_DIR from user-dirs.dirs, else
    ~/Documents). Work folders of imports and the session's working folder go
    to a per-user cache folder, never to the shared temporary folder, where
    another user could predict and pre-create the names.

    The three functions only build paths; callers create what they need, the
    work folders through `createPrivateDirectory`. Any thread.
*/
namespace qo::project
{

/** Documents/"QO Studio Projects": where saved-as and imported packages go. */
juce::File projectLibraryDirectory();

/** Documents/"QO Studio Exports": the default folder of portable archives. */
juce::File exportsDirectory();

/** $XDG_CACHE_HOME (when set to an absolute path, else ~/.cache)/"QO Studio"/"QO Studio Project
    Operations": work folders of imports and the session's working folder. */
juce::File projectOperationsDirectory();

/**
    Creates `folder` and its missing ancestors with the usual modes (as the user's umask leaves
    them); true when it is a folder afterwards, also when another thread or process made it or
    one of its ancestors at the same moment (where JUCE's `createDirectory` fails). The library
    and exports folders are made through it.
*/
bool createDirectoryWithAncestors (const juce::File& folder);

/**
    Creates `folder` and its missing ancestors, each new one with mode 0700, and makes sure
    the folder itself is a real folder (not a link) owned by this user and closed to everyone
    else (tightening its mode when needed). False when any of that fails; callers then report
    "library-unavailable" or their own failure.
*/
bool createPrivateDirectory (const juce::File& folder);

/**
    A new work folder in the operations folder, created exclusively with mode 0700 so nobody
    else can plant files or links in it while it is in use; a name that already exists is
    never taken over. Empty when it could not be made. The caller deletes it when done.
*/
std::optional<juce::File> createWorkFolder (const juce::String& stem);

} // namespace qo::project
