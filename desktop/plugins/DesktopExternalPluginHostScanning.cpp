/*
 * Connects the host to plug-in scanning and answers questions about what was found. A scan works
 * on its own list and hands it over through a callback, which swaps it into the known list under a
 * lock, announces the change and stores it. The lists of scanned plug-ins, effects and instruments
 * are built on request from a copy of the known list and the disabled identifiers in the settings.
 * Most public methods just forward to the scan run, the settings or the log.
 */
#include "desktop/plugins/DesktopExternalPluginHost.h"

#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginFileLocation.h"

// The host's scanning: the scan run over its format manager and settings, the swap of a finished
// scan's list into the known list, the scan settings and the lists built from the known list.
namespace qo::desktop
{

// Gives the run pointers to members of this object and callbacks that capture `this`, so the run
// must not use them once this object is gone.
std::unique_ptr<PluginScanRun> DesktopExternalPluginHost::Impl::makeScanRun()
{
    PluginScanRun::Environment environment;
    environment.formats = &formatManager;
    environment.settings = &scanSettings;
    environment.log = &scanLog;

    // Copied into the lambda, which therefore does not reach back into `options`. The format
    // argument is ignored: each format gets the same folders, the standard VST3 ones unless the
    // options supply others.
    const auto defaults = options.defaultScanFolders;
    environment.defaultFolders = [defaults] (juce::AudioPluginFormat&)
    { return defaults != nullptr ? defaults() : standardVst3Folders(); };

    environment.childOptions.executable = options.childExecutable;
    environment.childOptions.timeLimit = options.scanTimeLimit;
    environment.childOptions.exchangeRoot = options.probeExchangeRoot;
    environment.publish = [this] (const juce::KnownPluginList& scanned) { return publishScannedList (scanned); };
    environment.knownCount = [this]
    {
        // The scan may ask from another thread while the message thread reads or swaps the list.
        const juce::ScopedLock known (knownListLock);
        return knownList.getNumTypes();
    };
    return std::make_unique<PluginScanRun> (std::move (environment));
}

int DesktopExternalPluginHost::Impl::publishScannedList (const juce::KnownPluginList& scanned)
{
    // Made outside the lock; the swap itself is all the message thread could wait for.
    const auto xml = scanned.createXml();
    int count = 0;

    {
        const juce::ScopedLock known (knownListLock);
        // Types and blacklisted files are separate in JUCE's list and are cleared separately. If
        // no XML could be made, the known list ends up empty and the count is 0.
        knownList.clear();
        knownList.clearBlacklistedFiles();

        if (xml != nullptr)
            knownList.recreateFromXml (*xml);

        count = knownList.getNumTypes();
    }

    // Called after the lock is released, so whatever reacts to the change can take the lock
    // itself.
    pluginChoicesChanged();

    // Without XML nothing is stored, and the list saved earlier stays as it was.
    if (xml != nullptr)
        scanSettings.storeKnownList (*xml);

    return count;
}

// Hands out a copy, so the callers can filter and sort without holding the lock while a scan
// publishes.
juce::Array<juce::PluginDescription> DesktopExternalPluginHost::Impl::copyKnownTypes() const
{
    const juce::ScopedLock known (knownListLock);
    return knownList.getTypes();
}

//==============================================================================
void DesktopExternalPluginHost::startPluginScan (ExternalPluginScanStatusCallback callback)
{
    impl->getScanRun().start (std::move (callback));
}

bool DesktopExternalPluginHost::isPluginScanRunning() const noexcept
{
    return impl->getScanRun().isScanning();
}

juce::Array<juce::File> DesktopExternalPluginHost::getCustomScanPaths() const
{
    juce::Array<juce::File> folders;

    // juce::File expects an absolute path, so a relative entry becomes an empty File and is
    // removed below. Of one absolute and one relative path, a single folder is returned; the
    // setting itself is not changed.
    for (const auto& path : impl->getScanSettings().readCustomScanPaths())
        folders.add (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

    folders.removeAllInstancesOf (juce::File());
    return folders;
}

bool DesktopExternalPluginHost::addCustomScanPath (const juce::String& path)
{
    return impl->getScanSettings().addCustomScanPath (path);
}

bool DesktopExternalPluginHost::removeCustomScanPath (const juce::String& path)
{
    return impl->getScanSettings().removeCustomScanPath (path);
}

juce::String DesktopExternalPluginHost::getScanFormatMode() const
{
    return scanFormatModeText (impl->getScanSettings().readScanFormatMode());
}

juce::String DesktopExternalPluginHost::getScanFormatModeLabel() const
{
    return scanFormatModeLabel (impl->getScanSettings().readScanFormatMode());
}

bool DesktopExternalPluginHost::setScanFormatMode (const juce::String& mode)
{
    return impl->getScanSettings().setScanFormatMode (mode);
}

bool DesktopExternalPluginHost::setPluginEnabled (const juce::String& identifier, bool enabled)
{
    // When the settings report false, neither the change notice nor the log line follows.
    if (! impl->getScanSettings().setPluginEnabled (identifier, enabled))
        return false;

    // The known list is untouched by this; the choices differ because the disabled identifiers are
    // read anew whenever a list is built.
    impl->pluginChoicesChanged();
    impl->getScanLog().write (juce::String ("plugin ") + (enabled ? "enabled" : "disabled") +
                              " identifier=" + identifier.trim());
    return true;
}

std::vector<ScannedPlugin> DesktopExternalPluginHost::getScannedPlugins() const
{
    // Disabled identifiers go in as a separate argument, here as for the two choice lists below.
    return buildScannedPlugins (impl->copyKnownTypes(), impl->getScanSettings().readDisabledIdentifiers());
}

std::vector<ExternalPluginChoice> DesktopExternalPluginHost::getAvailableEffectPlugins() const
{
    return buildPluginChoices (impl->copyKnownTypes(), impl->getScanSettings().readDisabledIdentifiers(),
                               PluginChoiceKind::effect);
}

std::vector<ExternalPluginChoice> DesktopExternalPluginHost::getAvailableInstrumentPlugins() const
{
    return buildPluginChoices (impl->copyKnownTypes(), impl->getScanSettings().readDisabledIdentifiers(),
                               PluginChoiceKind::instrument);
}

std::uint64_t DesktopExternalPluginHost::getPluginChoicesRevision() const noexcept
{
    return impl->getPluginChoicesRevision();
}

juce::StringArray DesktopExternalPluginHost::getScanQuarantine() const
{
    return impl->getScanSettings().readScanQuarantine();
}

juce::File DesktopExternalPluginHost::getScanLogFile() const
{
    return impl->getScanLog().getFile();
}

} // namespace qo::desktop
