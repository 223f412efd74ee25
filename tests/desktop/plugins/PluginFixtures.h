#pragma once

#include "desktop/plugins/probing/PluginChildRunner.h"
#include "domain/ExternalPluginInsertState.h"
#include "tests/desktop/app/RunningApplication.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>

/*
    The VST3 fixtures of tests/plugin-fixtures as the host's tests use them:
    copied into the test program's private ~/.vst3 (renamed copies pick
    their fault from their name: "MonoOnly", "CrashOnCreate", "HangOnCreate",
    "AbortInProcess", "ThrowInEditor"), listed by the application's own scan
    child, and described as a project would save them.
*/
namespace qo::desktop::test
{

#ifdef QO_GAIN_FIXTURE_BUNDLE
inline const juce::File gainFixtureBundle{QO_GAIN_FIXTURE_BUNDLE};
inline const juce::File sineFixtureBundle{QO_SINE_FIXTURE_BUNDLE};
#else
inline const juce::File gainFixtureBundle;
inline const juce::File sineFixtureBundle;
#endif

/** The private home's ~/.vst3. */
inline juce::File userVst3Folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

/** Why the fixtures cannot be used (for a skip), or empty. */
inline juce::String whyPluginFixturesAreMissing()
{
    if (! gainFixtureBundle.isDirectory() || ! sineFixtureBundle.isDirectory())
        return "the VST3 fixtures are not built";

    if (! qo::test::findApplicationExecutable().existsAsFile())
        return "the QOStudio executable is not built";

    return {};
}

/** Copies a fixture bundle into `folder` (~/.vst3 by default) as `<name>.vst3`, the shared
    object inside renamed with it; the copy. */
inline juce::File installFixture (const juce::File& bundle, const juce::String& name,
                                  const juce::File& folder = userVst3Folder())
{
    const auto target = folder.getChildFile (name + ".vst3");

    if (target.isDirectory())
        return target;

    folder.createDirectory();

    if (! bundle.copyDirectoryTo (target))
        return {};

    const auto binaries = target.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

    for (const auto& binary : binaries)
        binary.moveFileTo (binary.getSiblingFile (name + ".so"));

    return target;
}

/** The plug-in as the application's scan child describes it; nothing when the scan failed.
    Scans that worked are remembered per bundle path, as the description's XML text: a
    remembered juce::PluginDescription would outlive JUCE's count of live descriptions (made
    after the map, so gone before it at the program's exit) and be reported as a leak. */
inline std::optional<juce::PluginDescription> scannedDescriptionOf (const juce::File& installed)
{
    static std::map<juce::String, juce::String> scanned;

    if (const auto found = scanned.find (installed.getFullPathName()); found != scanned.end())
    {
        juce::PluginDescription description;

        if (const auto xml = juce::parseXML (found->second); xml != nullptr)
            description.loadFromXml (*xml);

        return description;
    }

    const auto result = juce::File::createTempFile ("scan.xml");
    const auto run = runPluginChild (qo::test::findApplicationExecutable(),
                                     {"--qostudio-scan-vst3", installed.getFullPathName(), result.getFullPathName()},
                                     {std::chrono::seconds (60), {}});
    const auto xml = juce::parseXML (result);
    result.deleteFile();

    if (run.exitCode != 0 || xml == nullptr || xml->getChildByName ("PLUGIN") == nullptr)
        return std::nullopt;

    juce::PluginDescription description;
    description.loadFromXml (*xml->getChildByName ("PLUGIN"));
    scanned[installed.getFullPathName()] = xml->getChildByName ("PLUGIN")->toString();
    return description;
}

/** The plug-in as the application's scan child lists it, as a project stores it; an invalid
    state when the scan failed. */
inline domain::ExternalPluginInsertState scanFixture (const juce::File& installed)
{
    const auto description = scannedDescriptionOf (installed);

    if (! description.has_value())
        return {};

    domain::ExternalPluginInsertState state;
    state.name = description->name.toStdString();
    state.descriptiveName = description->descriptiveName.toStdString();
    state.formatName = description->pluginFormatName.toStdString();
    state.identifier = description->createIdentifierString().toStdString();
    state.fileOrIdentifier = description->fileOrIdentifier.toStdString();
    state.manufacturerName = description->manufacturerName.toStdString();
    state.category = description->category.toStdString();
    state.version = description->version.toStdString();
    state.uniqueId = description->uniqueId;
    state.deprecatedUid = description->deprecatedUid;
    return state;
}

/** The gain fixture's saved state at `gain` (and `latency` samples), in the form JUCE's VST3
    hosting saves it: made by loading the fixture in this program, setting its parameters and
    asking for its state. */
inline std::string gainFixtureStateAt (const domain::ExternalPluginInsertState& gainFixture, float gain,
                                       int latency = 0)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::PluginDescription description;
    description.pluginFormatName = gainFixture.formatName;
    description.fileOrIdentifier = gainFixture.fileOrIdentifier;
    description.name = gainFixture.name;
    description.uniqueId = gainFixture.uniqueId;
    description.deprecatedUid = gainFixture.deprecatedUid;

    juce::String error;
    auto instance = formats.createPluginInstance (description, 48000.0, 512, error);

    if (instance == nullptr || instance->getParameters().isEmpty())
        return {};

    instance->getParameters()[0]->setValueNotifyingHost (gain);
    instance->getParameters()[1]->setValueNotifyingHost ((float)latency / 4096.0f);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state.toBase64Encoding().toStdString();
}

/** The known-plug-in list holding the installed plug-ins as the application's scan child
    describes them, as the settings file keeps it, so an application starts with them scanned;
    null when a scan failed. */
inline std::unique_ptr<juce::XmlElement> scannedKnownListOf (std::initializer_list<juce::File> installed)
{
    juce::KnownPluginList list;

    for (const auto& plugin : installed)
    {
        const auto description = scannedDescriptionOf (plugin);

        if (! description.has_value())
            return nullptr;

        list.addType (*description);
    }

    return list.createXml();
}

inline std::unique_ptr<juce::XmlElement> scannedKnownListOf (const juce::File& installed)
{
    return scannedKnownListOf ({installed});
}

} // namespace qo::desktop::test
