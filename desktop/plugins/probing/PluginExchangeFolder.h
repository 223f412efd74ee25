#pragma once

#include <juce_core/juce_core.h>

/*
    A folder of the program's own for the files it exchanges with one child
    process: made fresh (mode 0700, under a new random name, refused when the
    name exists) inside the root folder, and deleted with everything in it
    when the object goes. Another user of the machine can neither read a
    plug-in's saved state from it nor plant a result file in it.

    Any thread; one object per child run.
*/
namespace qo::desktop
{

class PluginExchangeFolder
{
public:
    /** Makes the folder inside `root` (the temporary folder when `root` is empty). */
    explicit PluginExchangeFolder (const juce::File& root);
    ~PluginExchangeFolder();

    PluginExchangeFolder (const PluginExchangeFolder&) = delete;
    PluginExchangeFolder& operator= (const PluginExchangeFolder&) = delete;

    /** False when no folder could be made. */
    bool isReady() const noexcept { return folder != juce::File(); }

    /** `prefix` + a new UUID + ".xml" inside the folder (nothing is created). */
    juce::File newFile (const juce::String& prefix) const;

    /** Far above what a probe or scan child writes (settings, a few plug-in descriptions, one
        error text): a larger file came from a plug-in that wrote into it. */
    static constexpr juce::int64 maximumResultBytes = 1 << 20;

    /** The XML a child left in `file`; nothing when the file is missing, unparsable or above
        `maximumResultBytes` (such a file is never read into the program). */
    static std::unique_ptr<juce::XmlElement> readResult (const juce::File& file);

    /** Writes (replaces) `file` with `xml` in JUCE's default XML text format, through a
        temporary file renamed over it, without forcing it to disk: an exchange file is read
        once, right after the other side has written it, and is worthless after a crash (a
        flush to disk cost a scan 150 ms per plug-in on a busy disk). False when it could not
        be written. */
    static bool writeExchangeFile (const juce::XmlElement& xml, const juce::File& file);

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
};

} // namespace qo::desktop
