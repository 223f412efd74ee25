/*
 * Decides which service addresses may be used, reads messages and kinds of failure out of replies,
 * and makes file names for tracks and uploads. An address override goes through
 * isPermittedServiceUrl and then resolveApiBaseUrl, which falls back to the default. For a failed
 * request, failureFromResponse combines errorMessageFromJson with the two error classifiers; a
 * task that ends in an error is classified by separate, which calls the same two directly. No
 * state is kept between calls.
 */
#include "runtime/stems/LalalAiStemSeparationService.h"

namespace qo::runtime
{

// Reading the service's replies and addresses: pure, any thread.

namespace
{
    /** The host of `url` after its scheme's "//"; empty when it has a user part or none. */
    juce::String hostOfServiceUrl (const juce::String& url)
    {
        // Text without "://" gives an empty string here, so an address with no scheme ends up with
        // no host and is refused.
        const auto afterScheme = url.fromFirstOccurrenceOf ("://", false, false);
        auto authority = afterScheme.upToFirstOccurrenceOf ("/", false, false)
                             .upToFirstOccurrenceOf ("?", false, false)
                             .upToFirstOccurrenceOf ("#", false, false);

        // With a user part, the text before the first colon could read "localhost" while the real
        // host stands after the @.
        if (authority.containsChar ('@'))
            return {};

        // An IPv6 host has colons of its own, so it must be taken from its brackets before the
        // port is cut off: "[::1]:8080" gives "::1".
        if (authority.startsWithChar ('['))
            return authority.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);

        return authority.upToFirstOccurrenceOf (":", false, false);
    }
} // namespace

bool LalalAiStemSeparationService::isPermittedServiceUrl (const juce::String& url)
{
    const auto text = url.trim();
    const auto lower = text.toLowerCase();
    const auto host = hostOfServiceUrl (text).toLowerCase();

    // Outer spaces were trimmed above, so this refuses only whitespace inside the address.
    if (host.isEmpty() || text.containsAnyOf (" \t\r\n"))
        return false;

    if (lower.startsWith ("https://"))
        return true;

    return lower.startsWith ("http://") && (host == "127.0.0.1" || host == "::1" || host == "localhost");
}

// On return, ignored is empty unless a value was given and refused; then it holds a message and
// the default address is used.
juce::String LalalAiStemSeparationService::chooseApiBaseUrl (const juce::String& value, juce::String& ignored)
{
    ignored = {};

    if (value.trim().isEmpty())
        return defaultApiBaseUrl;

    if (! isPermittedServiceUrl (value))
    {
        ignored = juce::String (apiBaseUrlVariable) +
                  " ignored: only an https address, or http to this computer, may replace the service's";
        return defaultApiBaseUrl;
    }

    return resolveApiBaseUrl (value);
}

juce::String LalalAiStemSeparationService::resolveApiBaseUrl (const juce::String& url)
{
    auto text = url.trim();

    // Paths such as "/check/" bring their own leading slash, so trailing ones are removed before
    // the two are joined. Text made only of slashes ends up empty and gives the default.
    while (text.endsWithChar ('/'))
        text = text.dropLastCharacters (1);

    return text.isEmpty() ? juce::String (defaultApiBaseUrl) : text;
}

// A value of another type is not converted: an id sent as the number 42 reads as empty, the same
// as a missing one.
juce::String LalalAiStemSeparationService::jsonStringProperty (const juce::var& value, const juce::Identifier& name)
{
    if (! value.isObject())
        return {};

    const auto property = value.getProperty (name, {});
    return property.isString() ? property.toString() : juce::String();
}

// Looks at detail first, then error, then code, and returns an empty string when none gives text.
// A detail that is a list or an object settles the answer, even if the list yields no messages.
juce::String LalalAiStemSeparationService::errorMessageFromJson (const juce::var& value)
{
    if (! value.isObject())
        return {};

    const auto detail = value.getProperty ("detail", {});

    if (detail.isString())
        return detail.toString();

    if (const auto* elements = detail.getArray())
    {
        juce::StringArray messages;

        for (const auto& element : *elements)
        {
            // List entries may be objects carrying a msg or plain values, which are used as they
            // are. An object without a msg adds nothing.
            auto message = element.isObject() ? element.getProperty ("msg", {}).toString() : juce::String();

            if (message.isEmpty() && ! element.isObject())
                message = element.toString();

            if (message.isNotEmpty())
                messages.add (message);
        }

        return messages.joinIntoString ("; ");
    }

    if (detail.isObject())
    {
        const auto message = detail.getProperty ("msg", {}).toString();
        // An object without a msg is shown whole as JSON on one line, so its content is not lost.
        return message.isNotEmpty() ? message : juce::JSON::toString (detail, true);
    }

    const auto error = value.getProperty ("error", {});
    const auto code = value.getProperty ("code", {}).toString();

    if (error.isString())
        return error.toString();

    if (error.isObject())
    {
        const auto message = error.getProperty ("detail", {}).toString();
        return message.isNotEmpty() ? message : code;
    }

    return code;
}

// Matches parts of the text, ignoring case, so any message that mentions minutes or a duration
// counts, whatever its code.
bool LalalAiStemSeparationService::isMinutesOrSizeError (const juce::String& code, const juce::String& message)
{
    const auto c = code.trim().toLowerCase();
    const auto m = message.trim().toLowerCase();
    return c.contains ("exceeded_duration") || c.contains ("max_duration") || c.contains ("exceeded_size") ||
           m.contains ("minutes") || m.contains ("duration");
}

bool LalalAiStemSeparationService::isNotDetectedError (const juce::String& code, const juce::String& message)
{
    const auto c = code.trim().toLowerCase();
    const auto m = message.trim().toLowerCase();
    // The code must match in full, while the message needs only to contain one of the phrases.
    return c == "inference_error" || m.contains ("unable to detect") || m.contains ("not detect");
}

LalalAiStemSeparationService::Result LalalAiStemSeparationService::failureFromResponse (const Reply& response,
                                                                                        const juce::String& fallback)
{
    Result result;
    result.connectionFailed = response.connectionFailed;
    result.rateLimited = response.statusCode == 429;
    result.statusCode = response.statusCode;

    // The class comes from what the service said (its code and message), never from our own
    // texts: an empty failure on the minutes check is not a lack of minutes.
    const auto serviceMessage = errorMessageFromJson (response.json);
    const auto code = jsonStringProperty (response.json, "code");
    // A transport or parsing error comes before the service's message, and the fallback is last. A
    // 429 with an empty body thus gets the fallback text with rateLimited set.
    result.error = response.error.isNotEmpty()   ? response.error
                   : serviceMessage.isNotEmpty() ? serviceMessage
                                                 : fallback;
    result.insufficientMinutes = isMinutesOrSizeError (code, serviceMessage);
    result.notDetected = isNotDetectedError (code, serviceMessage);
    return result;
}

juce::String LalalAiStemSeparationService::sanitizeTrackFileName (const juce::String& name)
{
    auto text = name.trim();

    if (text.isEmpty())
        return {};

    text = text.replaceCharacters ("\\/:*?\"<>| \t\r\n", "______________");

    // One pass can leave pairs behind, as three underscores become two, so it repeats. "Lead /
    // Vocals?" turns into "Lead___Vocals_", then "Lead_Vocals_", and finally "Lead_Vocals".
    while (text.contains ("__"))
        text = text.replace ("__", "_");

    while (text.startsWithChar ('_'))
        text = text.substring (1);

    while (text.endsWithChar ('_'))
        text = text.dropLastCharacters (1);

    return text;
}

juce::String LalalAiStemSeparationService::uploadFileName (const juce::File& source)
{
    // uploadSource puts this name between quotes in a header, where a quote would end the name
    // early and a line break would end the header.
    const auto name = source.getFileName().replaceCharacters ("\"\r\n", "___").trim();
    return name.isNotEmpty() ? name : juce::String ("qostudio-stem-source.wav");
}

} // namespace qo::runtime
