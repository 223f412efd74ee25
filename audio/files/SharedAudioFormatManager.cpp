#include "audio/files/SharedAudioFormatManager.h"

#include "audio/files/AudioFileOpening.h"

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

std::unique_ptr<juce::AudioFormatReader> createReaderForFile ([[maybe_unused]] juce::AudioFormatManager& manager,
                                                              const juce::File& file)
{
    jassert (&manager == &getSharedAudioFormatManager());
    return openAudioFile (file).reader;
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
    // ".oga" is Ogg Vorbis under the name some programs give it, and ".m4a"
    // has no JUCE reader on Linux; the FFmpeg decoder reads both for previews
    // and imports, so choosers offer them too.
    auto wildcard = buildWildcardForFormats (getSharedAudioFormatManager());

    for (const auto* extra : {"*.oga", "*.m4a"})
        if (! juce::StringArray::fromTokens (wildcard, ";", {}).contains (extra, true))
            wildcard << (wildcard.isEmpty() ? "" : ";") << extra;

    return wildcard;
}

} // namespace qo::audio
