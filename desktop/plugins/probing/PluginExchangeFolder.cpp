/*
 * Creates a directory under a random name, gives out file names inside it, and reads and writes
 * the XML that passes through it. A failed construction leaves `folder` empty, so isReady() has to
 * be checked before any path from newFile() is used.
 */
#include "desktop/plugins/probing/PluginExchangeFolder.h"

#include <cerrno>
#include <sys/stat.h>

namespace qo::desktop
{

PluginExchangeFolder::PluginExchangeFolder (const juce::File& root)
{
    const auto parent = root == juce::File() ? juce::File::getSpecialLocation (juce::File::tempDirectory) : root;

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto candidate = parent.getChildFile ("QOStudioPluginExchange-" + juce::Uuid().toString());

        // The mode is given at creation and an existing name is refused: the folder is ours alone.
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
        {
            folder = candidate;
            return;
        }

        // Only a name that is already taken is worth another UUID; other errors would most likely
        // repeat.
        if (errno != EEXIST)
            return;
    }
}

PluginExchangeFolder::~PluginExchangeFolder()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

juce::File PluginExchangeFolder::newFile (const juce::String& prefix) const
{
    return folder.getChildFile (prefix + juce::Uuid().toString() + ".xml");
}

std::unique_ptr<juce::XmlElement> PluginExchangeFolder::readResult (const juce::File& file)
{
    // The size is checked before parsing: 1048576 bytes are still read, one more gives null.
    if (! file.existsAsFile() || file.getSize() > maximumResultBytes)
        return nullptr;

    return juce::parseXML (file);
}

bool PluginExchangeFolder::writeExchangeFile (const juce::XmlElement& xml, const juce::File& file)
{
    // XmlElement::writeTo (File) would flush the file to disk before its rename.
    juce::TemporaryFile temporary (file);

    {
        // The inner scope closes the stream before the rename that follows it.
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        xml.writeTo (out, {});

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace qo::desktop
