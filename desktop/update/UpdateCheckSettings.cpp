/*
 * Supplies the feed address and key for a check and derives the signature's address from the
 * feed's. Stored properties override the built-in defaults in fromProperties, and isUsable then
 * decides whether a check can be offered at all.
 */
#include "desktop/update/UpdateCheckSettings.h"

#include "desktop/update/UpdateCheckSignature.h"

namespace qo::desktop
{

UpdateCheckSettings UpdateCheckSettings::fromProperties (const juce::PropertySet& properties)
{
    UpdateCheckSettings settings;
    const auto storedUrl = properties.getValue (appcastUrlKey).trim();
    const auto storedKey = properties.getValue (publicKeyKey).trim();
    // A value of blanks alone is empty after trimming and leaves the default in place.
    if (storedUrl.isNotEmpty())
        settings.appcastUrl = storedUrl;
    if (storedKey.isNotEmpty())
        settings.publicKey = storedKey;
    return settings;
}

bool UpdateCheckSettings::isUsable (bool allowLoopbackHttp) const
{
    const juce::URL url (appcastUrl);
    const auto secure = url.getScheme().equalsIgnoreCase ("https") && url.getDomain().isNotEmpty();
    const auto testServer = allowLoopbackHttp && url.getScheme().equalsIgnoreCase ("http") && isLoopbackAddress (url);
    return (secure || testServer) && decodeUpdateSigningPublicKey (publicKey).has_value();
}

juce::String UpdateCheckSettings::signatureUrl() const
{
    // The suffix belongs to the path, so "appcast.xml?a=1" becomes "appcast.xml.sig?a=1".
    const auto queryStart = appcastUrl.indexOfAnyOf ("?#");
    if (queryStart < 0)
        return appcastUrl + ".sig";
    return appcastUrl.substring (0, queryStart) + ".sig" + appcastUrl.substring (queryStart);
}

bool isLoopbackAddress (const juce::URL& url)
{
    const auto scheme = url.getScheme().toLowerCase();
    if (scheme != "http" && scheme != "https")
        return false;
    const auto host = url.getDomain().toLowerCase();
    // Whole host names are compared, so a longer name that merely begins with "localhost" does not
    // match.
    return host == "localhost" || host == "127.0.0.1";
}

} // namespace qo::desktop
