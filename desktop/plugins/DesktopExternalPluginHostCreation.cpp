/*
 * Creates a plug-in instance from what the project saved of it, in three stages: find its
 * description, create the instance, restore its state. Exceptions thrown by a stage are caught
 * there and turned into an error text and a null result, so a plug-in that throws does not unwind
 * into the caller. The known list and the format manager are each used under their own lock. A
 * small comparison at the end tells whether a slot already holds the plug-in that is asked for.
 */
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginRuntimeLog.h"

#include "desktop/plugins/PluginFileLocation.h"
#include "project/Utf8Text.h"

// Turning a saved plug-in state into an instance in the program (message thread). Every step
// writes a log line, so that a crash inside a plug-in can be placed from the log.
namespace qo::desktop
{

using project::toJuceString;

namespace
{
    // Null stands for an exception that is not a std::exception and so has no text; it gives an
    // empty string.
    juce::String messageOf (const std::exception* exception)
    {
        return exception != nullptr ? juce::String::fromUTF8 (exception->what()) : juce::String();
    }

    /** "PREFIX: text" for a standard exception, "PREFIX" for another. */
    juce::String failureText (const char* prefix, const std::exception* exception)
    {
        // With the prefix "PLUGIN LOOKUP FAILED" and an exception saying "bad list", this gives
        // "PLUGIN LOOKUP FAILED: bad list".
        return exception != nullptr ? juce::String (prefix) + ": " + messageOf (exception) : juce::String (prefix);
    }

} // namespace

juce::PluginDescription
DesktopExternalPluginHost::Impl::findDescriptionFor (const domain::ExternalPluginInsertState& plugin)
{
    // Held until the description has been copied into the return value, so the caller keeps
    // nothing that points into the list when a scan changes it.
    const juce::ScopedLock known (knownListLock);

    if (auto found = knownList.getTypeForIdentifierString (toJuceString (plugin.identifier)))
        return *found;

    // A plug-in missing from the list still loads, from what the project saved of it.
    juce::PluginDescription description;
    description.name = toJuceString (plugin.name);
    description.descriptiveName = toJuceString (plugin.descriptiveName);
    description.pluginFormatName = toJuceString (plugin.formatName);
    description.category = toJuceString (plugin.category);
    description.manufacturerName = toJuceString (plugin.manufacturerName);
    description.version = toJuceString (plugin.version);
    description.fileOrIdentifier = toJuceString (plugin.fileOrIdentifier);
    // The numeric ids are copied along with the texts, because one file can hold several plug-ins
    // and the path alone would not tell which one is meant.
    description.uniqueId = plugin.uniqueId;
    description.deprecatedUid = plugin.deprecatedUid;
    return description;
}

// Returns null exactly when the plug-in cannot be used, and then `error` says why. On success
// `error` stays empty, even if the saved state could not be decoded and was skipped. The caller
// owns the instance, which has not been prepared for playback here.
std::unique_ptr<juce::AudioPluginInstance>
DesktopExternalPluginHost::Impl::createPluginInstance (const domain::ExternalPluginInsertState& plugin,
                                                       double sampleRate, int blockSize, juce::String& error)
{
    error.clear();
    const auto name = toJuceString (plugin.displayName());
    writeRuntimeLog ("createInstance lookup begin plugin=" + name + " format=" + toJuceString (plugin.formatName) +
                     " file=" + toJuceString (plugin.fileOrIdentifier) +
                     " identifier=" + toJuceString (plugin.identifier));

    juce::PluginDescription description;

    try
    {
        description = findDescriptionFor (plugin);
    }
    catch (const std::exception& exception)
    {
        error = failureText ("PLUGIN LOOKUP FAILED", &exception);
        writeRuntimeLog ("createInstance lookup exception plugin=" + name + exceptionMessagePart (&exception));
        return nullptr;
    }
    catch (...)
    {
        error = "PLUGIN LOOKUP FAILED";
        writeRuntimeLog ("createInstance lookup exception plugin=" + name);
        return nullptr;
    }

    writeRuntimeLog ("createPluginInstance begin plugin=" + name + " rate=" + juce::String (sampleRate, 1) +
                     " block=" + juce::String (blockSize) + " thread=" + threadWord());

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String managerError;

    // Shared by both catch blocks below, so the error text and the log line are built the same
    // way; the blocks differ only in whether there is an exception text to add.
    const auto createFailed = [&] (const std::exception* exception)
    {
        error = failureText ("PLUGIN INSTANCE CREATE FAILED", exception);
        writeRuntimeLog ("createPluginInstance exception plugin=" + name + exceptionMessagePart (exception));
    };

    try
    {
        // Covers only the creation. The state is restored after the lock is released, so a plug-in
        // that is slow to read its state does not keep others from the format manager.
        const juce::ScopedLock format (formatLock);

        // A createInstance option replaces both the folder check and the format manager. Without
        // it, a file outside the standard VST3 folders is never handed to the manager: only the
        // message is set, and the null instance is reported further down like any other failure.
        if (options.createInstance != nullptr)
            instance = options.createInstance (description, sampleRate, blockSize, managerError);
        else if (! isPluginFileInPluginFolder (description.fileOrIdentifier, standardVst3Folders()))
            managerError = pluginFileNotInPluginFolderMessage;
        else
            instance = formatManager.createPluginInstance (description, sampleRate, blockSize, managerError);
    }
    catch (const std::exception& exception)
    {
        createFailed (&exception);
        return nullptr;
    }
    catch (...)
    {
        createFailed (nullptr);
        return nullptr;
    }

    if (instance == nullptr)
    {
        // The manager's own reason is appended when it gave one, so a refused file reads as the
        // general failure, a colon and the folder message.
        error = managerError.isEmpty() ? juce::String ("PLUGIN INSTANCE CREATE FAILED")
                                       : "PLUGIN INSTANCE CREATE FAILED: " + managerError;
        writeRuntimeLog ("createPluginInstance failed plugin=" + name + " error=" + managerError);
        return nullptr;
    }

    writeRuntimeLog ("createPluginInstance done plugin=" + name);

    // Nothing was saved, so the plug-in keeps the defaults it was created with. This is a success,
    // not an error.
    if (plugin.stateBase64.empty())
        return instance;

    juce::MemoryBlock state;
    auto decoded = false;

    try
    {
        // This is JUCE's own text form, a byte count, a dot and then the data, not common Base64.
        // Text without the dot gives false and no exception.
        decoded = state.fromBase64Encoding (toJuceString (plugin.stateBase64.str()));
    }
    catch (const std::exception& exception)
    {
        error = failureText ("PLUGIN STATE DECODE FAILED", &exception);
        writeRuntimeLog ("setStateInformation decode exception plugin=" + name + exceptionMessagePart (&exception));
        return nullptr;
    }
    catch (...)
    {
        error = "PLUGIN STATE DECODE FAILED";
        writeRuntimeLog ("setStateInformation decode exception plugin=" + name);
        return nullptr;
    }

    // Saved data in another form only loses the data: the plug-in loads with its defaults.
    if (! decoded)
    {
        writeRuntimeLog ("setStateInformation skipped invalid-base64 plugin=" + name);
        return instance;
    }

    writeRuntimeLog ("setStateInformation begin plugin=" + name + " bytes=" + juce::String ((int)state.getSize()));

    const auto restoreFailed = [&] (const std::exception* exception)
    {
        error = failureText ("PLUGIN STATE RESTORE FAILED", exception);
        writeRuntimeLog ("setStateInformation exception plugin=" + name + exceptionMessagePart (exception));
    };

    try
    {
        // From here a failure is fatal for the load, unlike undecodable text: a plug-in that threw
        // halfway through its state may be left with a mixture of old and new settings.
        instance->setStateInformation (state.getData(), (int)state.getSize());
    }
    catch (const std::exception& exception)
    {
        restoreFailed (&exception);
        // Drops the partly restored instance, so the caller gets null and an error and never a
        // plug-in in an unknown condition.
        instance.reset();
        return nullptr;
    }
    catch (...)
    {
        restoreFailed (nullptr);
        instance.reset();
        return nullptr;
    }

    writeRuntimeLog ("setStateInformation done plugin=" + name);
    return instance;
}

// Compares only the effect id and what identifies the plug-in: identifier, format and file. A
// changed state, name or version does not count as a difference, so the same plug-in with new
// settings still matches its slot. The function takes no lock itself.
bool DesktopExternalPluginHost::Impl::slotDiffersFrom (const ExternalPluginSlot& slot, const std::string& effectId,
                                                       const domain::ExternalPluginInsertState& plugin)
{
    return slot.effectId != effectId || slot.description.identifier != plugin.identifier ||
           slot.description.formatName != plugin.formatName ||
           slot.description.fileOrIdentifier != plugin.fileOrIdentifier;
}

} // namespace qo::desktop
