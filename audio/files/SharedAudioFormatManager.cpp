#include "audio/files/SharedAudioFormatManager.h"

namespace qo::audio
{

juce::AudioFormatManager& getSharedAudioFormatManager()
{
    // A function-local static: C++ guarantees one thread builds it while any
    // other first caller waits, and nothing registers formats afterwards.
    struct BasicFormatManager : juce::AudioFormatManager
    {
        BasicFormatManager() { registerBasicFormats(); }
    };

    static BasicFormatManager manager;
    return manager;
}

std::unique_ptr<juce::AudioFormatReader> createReaderForFile (juce::AudioFormatManager& manager, const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    return std::unique_ptr<juce::AudioFormatReader> (manager.createReaderFor (file));
}

juce::String buildWildcardForFormats (juce::AudioFormatManager& manager)
{
    juce::StringArray extensions;

    for (auto* format : manager)
        for (const auto& extension : format->getFileExtensions())
            extensions.addIfNotAlreadyThere (extension, false);

    juce::StringArray patterns;

    for (const auto& extension : extensions)
        patterns.add (extension.startsWith ("*") ? extension : "*" + extension);

    return patterns.joinIntoString (";");
}

juce::String supportedAudioFileWildcard()
{
    // ".m4a" has no JUCE reader on Linux; the FFmpeg decoder reads it for
    // previews and imports, so choosers offer it too.
    auto wildcard = buildWildcardForFormats (getSharedAudioFormatManager());
    if (! juce::StringArray::fromTokens (wildcard, ";", {}).contains ("*.m4a", true))
        wildcard << (wildcard.isEmpty() ? "" : ";") << "*.m4a";
    return wildcard;
}

} // namespace qo::audio
