/*
 * Turns names and ids into the bounded strings that discovery publishes. User-supplied text is
 * cleaned and cut here, while the capability entries are constants.
 */
#include "link/discovery/TransferTxtRecord.h"

#include "link/crypto/SecureLabels.h"

namespace qo::link
{

juce::String cleanTxtValue (const juce::String& value)
{
    // Trimming comes first, so only line breaks inside the text become spaces: a carriage return
    // and line feed between two words leave two spaces.
    return value.trim().replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ').substring (0, 180);
}

TxtEntries makeTransferTxtRecord (const juce::String& deviceName, const juce::String& platform,
                                  const juce::String& sessionId, const juce::String& appVersion)
{
    // The order of this list does not matter, since the map sorts by key.
    return {
        {"app", "QOStudio"},
        {"role", "desktop"},
        {"proto", "2"},
        {"transferProtocol", "4"},
        {"discovery", "2"},
        {"secure", "1"},
        {"resume", "1"},
        {"ack", "1"},
        {"crypto", juce::String (labels::cryptoSuite.data(), labels::cryptoSuite.size())},
        {"pairing", "code"},
        {"requiresCode", "1"},
        {"deviceName", cleanTxtValue (deviceName)},
        {"platform", cleanTxtValue (platform)},
        {"sessionId", cleanTxtValue (sessionId)},
        {"appVersion", cleanTxtValue (appVersion)},
    };
}

juce::String getPlatformName()
{
    return "linux";
}

juce::String makeServerDisplayName (const juce::String& name, const juce::String& computerName)
{
    auto shown = name.trim();

    if (shown.isEmpty())
        shown = computerName.trim();
    if (shown.isEmpty())
        shown = "Desktop";

    // The cut applies to the name alone; with the 12 characters of the prefix the result has at
    // most 54.
    return "QO Studio - " + shown.substring (0, 42);
}

juce::String makeMdnsHostLabel (const juce::String& computerName)
{
    auto label = computerName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");

    if (label.isEmpty())
        label = juce::Uuid().toString();

    // 63 is DNS's limit for one label. The prefix takes 10, leaving 53 for the name; a UUID's 32
    // digits always fit. "My PC_1" contributes "MyPC1".
    return ("VI-Vidiza-" + label).substring (0, 63);
}

} // namespace qo::link
