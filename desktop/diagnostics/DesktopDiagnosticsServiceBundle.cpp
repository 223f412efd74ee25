/*
 * Packs a started run's logs, session markers and generated JSON documents into one private zip.
 * An export rewrites this run's marker first and waits for it, then gathers every entry as text in
 * one zip builder, and writes the file only as its last step. Files go through a tail read,
 * redaction and home-folder shortening; generated values are serialised and redacted, and
 * shortened only on request. Missing sources simply add no entry, whereas a failed folder or zip
 * write ends the export with an empty file.
 */
#include "desktop/diagnostics/DesktopDiagnosticsService.h"

#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "project/CheckedZipWriter.h"

#include <filesystem>
#include <system_error>

namespace qo::desktop
{
namespace
{
    constexpr int bundleCompressionLevel = 9;
    /** The zip format without its 64-bit extension, which is all JUCE writes. */
    constexpr std::int64_t maximumBundleBytes = 0xffffffffLL;
    constexpr mode_t bundleFileMode = 0600;

    void addTextEntry (juce::ZipFile::Builder& builder, const juce::String& text, const juce::String& entryName,
                       juce::Time time)
    {
        // The builder takes ownership of the stream, and the final `true` makes the stream keep
        // its own copy of the bytes. Both matter because the zip is written long after `text` has
        // gone out of scope.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                          bundleCompressionLevel, sanitizeZipEntryName (entryName), time);
    }

    /** A file's text, or only its last `largestCopiedBytes` with a note when it is longer. */
    juce::String readTail (const juce::File& file, juce::int64 largestCopiedBytes)
    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return {};

        const auto size = stream.getTotalLength();

        // A file exactly at the limit is copied whole, without a note. With the default limit of
        // 16777216 bytes, a file of 20000000 bytes starts at position 3222784, and the note gives
        // that same number.
        if (size <= largestCopiedBytes)
            return stream.readEntireStreamAsString();

        stream.setPosition (size - largestCopiedBytes);
        return "[" + juce::String (size - largestCopiedBytes) + " earlier bytes left out]\n" +
               stream.readEntireStreamAsString();
    }
} // namespace

void DesktopDiagnosticsService::addGeneratedJsonEntry (juce::ZipFile::Builder& builder, const juce::var& value,
                                                       const juce::String& entryName,
                                                       const DesktopSupportBundleContents& privacy,
                                                       bool showHomeAsTilde) const
{
    if (value.isVoid() || value.isUndefined())
        return;

    // Redaction comes before the home folder is shortened: a secret such as "/home/user/token"
    // would no longer be found once the text read "~/token".
    auto text = redactSecretTexts (juce::JSON::toString (value, true, 15), privacy.secretTexts);

    if (showHomeAsTilde)
        text = showHomeFolderAsTilde (text, privacy.homeFolder);

    addTextEntry (builder, text, entryName, now());
}

void DesktopDiagnosticsService::addFileEntry (juce::ZipFile::Builder& builder, const juce::File& file,
                                              const juce::StringArray& entryNames,
                                              const DesktopSupportBundleContents& privacy,
                                              juce::int64 largestCopiedBytes) const
{
    // Only regular files: a pipe or device someone put at a log's path would block the export.
    std::error_code error;
    // The overload taking an error code returns false instead of throwing. A previous log that
    // does not exist, or the empty marker path of a run with no unclean predecessor, therefore
    // adds no entry and the export goes on.
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return;

    // The settings file and the hash key live directly in the settings folder; nothing there
    // ever goes into a bundle, whatever asked for it.
    if (file.getParentDirectory() == getProductFolder())
        return;

    // Logs and the scan log are text; their copies show neither the home folder nor a secret.
    const auto text = showHomeFolderAsTilde (
        redactSecretTexts (readTail (file, largestCopiedBytes), privacy.secretTexts), privacy.homeFolder);
    // Copies carry the file's own modification time, while generated documents carry the time of
    // the export.
    const auto modified = file.getLastModificationTime();

    for (const auto& entryName : entryNames)
        addTextEntry (builder, text, entryName, modified);
}

juce::File DesktopDiagnosticsService::exportSupportBundle (const DesktopSupportBundleContents& contents,
                                                           juce::int64 largestCopiedBytes)
{
    if (! isStarted())
        return {};

    // `cleanExit` stays false because the run goes on after the export. The call blocks until the
    // writing thread is done; merely handing the marker over could let "session.json" below pick
    // up an older one.
    writeSessionMarker (false, safeModeRequested ? "safe-mode-requested" : "running");

    const auto folder = getSupportBundleFolder();

    if (! createPrivateDirectory (folder))
        return {};

    // A crashed run's id takes precedence, so the bundle is named after the run it is meant to
    // explain. A crashed run without a usable id has the id "unknown", which is shorter than 8
    // characters and is used whole: "qostudio-support-unknown-<stamp>.zip".
    const auto bundleId = previousSessionId.isNotEmpty() ? previousSessionId : sessionId;
    const auto bundle = folder.getChildFile ("qostudio-support-" + bundleId.substring (0, 8) + "-" +
                                             formatDiagnosticsTimestamp (now()) + ".zip");

    juce::ZipFile::Builder builder;
    addFileEntry (builder, currentLog, {"logs/qostudio-current.log"}, contents, largestCopiedBytes);
    addFileEntry (builder, previousLog, {"logs/qostudio-previous.log"}, contents, largestCopiedBytes);
    addFileEntry (builder, sessionArchiveLog, {"logs/" + sessionArchiveLog.getFileName()}, contents,
                  largestCopiedBytes);
    addFileEntry (builder, currentSessionMarker, {"session.json"}, contents, largestCopiedBytes);
    // The kept marker is read once for both its entries, so the two always agree.
    addFileEntry (builder, previousUncleanSessionMarker,
                  {"sessions/" + previousUncleanSessionMarker.getFileName(), "crash-marker.json"}, contents,
                  largestCopiedBytes);
    addGeneratedJsonEntry (builder, contents.diagnosticSummary, "diagnostic-summary.json", contents, false);
    addGeneratedJsonEntry (builder, contents.audioMidiStatus, "audio-midi-status.json", contents, false);
    addGeneratedJsonEntry (builder, contents.undoHistory, "undo-history.json", contents, false);
    addGeneratedJsonEntry (builder, contents.mcpToolCalls, "mcp-tool-calls.json", contents, true);
    addGeneratedJsonEntry (builder, contents.vstScanSummary, "vst-scan-summary.json", contents, false);

    // Extra files take the same route as the logs, so they are cut to their tail, redacted, and
    // dropped when they are not regular files or sit directly in the settings folder.
    for (const auto& [file, entryName] : contents.extraFiles)
        addFileEntry (builder, file, {entryName}, contents, largestCopiedBytes);

    if (project::writeZipFileChecked (builder, bundle, maximumBundleBytes, bundleFileMode) !=
        project::ZipWriteResult::written)
        return {};

    // Logged only after a successful write, so the log copy inside the zip does not mention its
    // own export.
    juce::Logger::writeToLog ("QO Studio diagnostics: support bundle exported");
    juce::Logger::writeToLog ("  supportBundle=" + bundle.getFullPathName());
    return bundle;
}

} // namespace qo::desktop
