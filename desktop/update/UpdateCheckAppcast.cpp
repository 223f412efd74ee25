/*
 * Turns the feed's XML into the one release worth offering. readUpdateCheckAppcast checks the
 * document's outline, then walks the channel's items and keeps the highest version; readItem
 * decides whether an item counts and fills its fields, turning to a fallback where the preferred
 * source is empty. Versions are ranked by compareUpdateVersions, so the order of items matters
 * only between equals.
 */
#include "desktop/update/UpdateCheckAppcast.h"

#include "desktop/update/UpdateCheckVersion.h"

namespace qo::desktop
{
namespace
{
    // An absent element and a blank one both give an empty string, which is what the fallbacks in
    // readItem test for.
    juce::String childText (const juce::XmlElement& item, const char* tag)
    {
        if (const auto* child = item.getChildByName (tag))
            return child->getAllSubText().trim();
        return {};
    }

    juce::String webAddressOrEmpty (const juce::String& text)
    {
        // The overlay may open this in a browser: nothing but web pages.
        const juce::URL url (text);
        const auto scheme = url.getScheme().toLowerCase();
        if ((scheme == "https" || scheme == "http") && url.getDomain().isNotEmpty())
            return text;
        return {};
    }

    // The enclosure may be null. "Linux" and "linux-arm64" pass after lower-casing, while
    // "windows" and "linuxfoo" do not.
    bool isForThisPlatform (const juce::XmlElement* enclosure)
    {
        if (enclosure == nullptr)
            return true;
        const auto os = enclosure->getStringAttribute ("sparkle:os").trim().toLowerCase();
        return os.isEmpty() || os == "linux" || os.startsWith ("linux-");
    }

    std::optional<UpdateCheckRelease> readItem (const juce::XmlElement& item)
    {
        // The element's mere presence excludes the item, whatever its text.
        if (item.getChildByName ("sparkle:channel") != nullptr)
            return std::nullopt;

        const auto* enclosure = item.getChildByName ("enclosure");
        if (! isForThisPlatform (enclosure))
            return std::nullopt;

        UpdateCheckRelease release;
        release.version = childText (item, "sparkle:version");
        if (release.version.isEmpty() && enclosure != nullptr)
            release.version = enclosure->getStringAttribute ("sparkle:version").trim();
        if (release.version.isEmpty())
            return std::nullopt;

        release.displayVersion = childText (item, "sparkle:shortVersionString");
        if (release.displayVersion.isEmpty() && enclosure != nullptr)
            release.displayVersion = enclosure->getStringAttribute ("sparkle:shortVersionString").trim();
        if (release.displayVersion.isEmpty())
            release.displayVersion = release.version;

        release.releaseNotesUrl = webAddressOrEmpty (childText (item, "sparkle:releaseNotesLink"));
        if (release.releaseNotesUrl.isEmpty())
            release.releaseNotesUrl = webAddressOrEmpty (childText (item, "link"));
        return release;
    }
} // namespace

UpdateCheckAppcast readUpdateCheckAppcast (const juce::MemoryBlock& feed)
{
    UpdateCheckAppcast appcast;
    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (feed.getData()), static_cast<int> (feed.getSize()));
    // The XML reader expands entities declared in a document type without
    // limit; appcasts never declare any.
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return appcast;

    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();
    if (root == nullptr || ! root->hasTagName ("rss"))
        return appcast;
    const auto* channel = root->getChildByName ("channel");
    if (channel == nullptr)
        return appcast;

    // Set before the items are read: a channel without a matching item is readable with newest
    // empty, which UpdateCheck::run reports as up to date, not as unreadable.
    appcast.readable = true;
    for (const auto* item : channel->getChildWithTagNameIterator ("item"))
    {
        auto release = readItem (*item);
        // The strict comparison keeps the earlier of two equal versions: 0.2.0, 0.3.0, 0.3.0 ends
        // on the second item.
        if (release && (! appcast.newest || compareUpdateVersions (release->version, appcast.newest->version) > 0))
            appcast.newest = std::move (release);
    }
    return appcast;
}

} // namespace qo::desktop
