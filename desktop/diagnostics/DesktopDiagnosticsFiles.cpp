#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"

#include "project/AtomicFileWriter.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qo::desktop
{
namespace
{
    constexpr mode_t privateFileMode = 0600;
    constexpr mode_t privateFolderMode = 0700;
} // namespace

bool newestFileFirst (const juce::File& a, const juce::File& b)
{
    const auto timeA = a.getLastModificationTime().toMilliseconds();
    const auto timeB = b.getLastModificationTime().toMilliseconds();

    if (timeA != timeB)
        return timeA > timeB;

    return a.getFileName().compareNatural (b.getFileName(), false) < 0;
}

void sortNewestFirst (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), newestFileFirst);
}

juce::var toVarArray (const juce::StringArray& texts)
{
    juce::Array<juce::var> values;

    for (const auto& text : texts)
        values.add (text);

    return values;
}

juce::String formatDiagnosticsTimestamp (juce::Time now)
{
    return now.formatted ("%Y%m%d-%H%M%S") + "-" + juce::Uuid().toString().substring (0, 8);
}

bool createPrivateDirectory (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (folder.getFullPathName().isEmpty() || folder.existsAsFile())
        return false;

    const auto parent = folder.getParentDirectory();

    if (parent != folder && ! createPrivateDirectory (parent))
        return false;

    // The mode is given at creation so the folder is never open to others,
    // not even for a moment.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), privateFolderMode) == 0 || folder.isDirectory();
}

bool createPrivateFile (const juce::File& file)
{
    if (! createPrivateDirectory (file.getParentDirectory()))
        return false;

    const auto path = file.getFullPathName();
    const auto descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, privateFileMode);

    if (descriptor < 0)
        return false;

    const auto restricted = ::fchmod (descriptor, privateFileMode) == 0;
    ::close (descriptor);
    return restricted;
}

bool replacePrivateFile (const juce::File& file, const juce::MemoryBlock& content)
{
    if (! createPrivateDirectory (file.getParentDirectory()))
        return false;

    // The temporary file is made 0600 and synced before it is renamed over the file, so the
    // file is never readable by others and a crash leaves either the old or the new content.
    // Its hidden name matches none of the listing patterns.
    const auto result = project::replaceFileAtomicallyFrom (
        file, privateFileMode,
        [&content] (const project::FileBytesWriter& write)
        { return write (static_cast<const char*> (content.getData()), content.getSize()); });

    // A folder that could not be synced still holds the new file: the replace is done.
    return result == project::FileReplaceResult::replaced ||
           result == project::FileReplaceResult::replacedFolderNotSynced;
}

bool copyPrivateFile (const juce::File& source, const juce::File& target)
{
    juce::MemoryBlock content;

    if (! source.existsAsFile() || ! source.loadFileAsData (content))
        return false;

    return replacePrivateFile (target, content);
}

juce::String readSmallRegularFile (const juce::File& file, std::size_t largestBytes)
{
    std::error_code error;

    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // One byte more than allowed tells a file that grew past the limit from one that fits.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (largestBytes + 1));

    if (bytes.getSize() > largestBytes)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
}

} // namespace qo::desktop
