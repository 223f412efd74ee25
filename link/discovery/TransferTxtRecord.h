#pragma once

#include <juce_core/juce_core.h>

#include <map>

/*
    What the desktop tells the network about its transfer service: the TXT
    entries of the multicast-DNS record (fixed capabilities plus the device
    name, platform, session id and application version), the display name the
    phone lists, and the DNS host label. Pure functions: any thread.
*/
namespace qo::link
{

/** TXT entries ordered by key in code-point order, as they go on the wire. */
using TxtEntries = std::map<juce::String, juce::String>;

/** Trimmed, carriage returns and line feeds made spaces, cut to 180 characters. */
juce::String cleanTxtValue (const juce::String& value);

TxtEntries makeTransferTxtRecord (const juce::String& deviceName, const juce::String& platform,
                                  const juce::String& sessionId, const juce::String& appVersion);

/** "linux" on this build. */
juce::String getPlatformName();

/** "QO Studio - " and the trimmed name (or the computer's name, or "Desktop"), cut to 42 characters. */
juce::String makeServerDisplayName (const juce::String& name, const juce::String& computerName);

/** "VI-Vidiza-" and the computer's name in letters, digits and hyphens (a UUID's 32 digits when
    none remain), cut to 63 characters. */
juce::String makeMdnsHostLabel (const juce::String& computerName);

} // namespace qo::link
