/*
 * Checks how an update feed is read into the one release worth offering. Each case is turned into
 * bytes and parsed, and the result keeps two questions apart: whether the document was a readable
 * feed at all, and whether it held a suitable release. The first test covers readable feeds, with
 * and without a release; the second covers documents that must be refused as a whole.
 */
#include "desktop/update/UpdateCheckAppcast.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    // Copies the UTF-8 bytes without the terminating null, so an empty text gives an empty block.
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // The items are inserted as raw XML, so a case can pass several of them or none. The root
    // declares the sparkle prefix they use, and the XML declaration has to be the very first thing
    // in the text.
    juce::String feedWithItems (const juce::String& items)
    {
        return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>QO Studio</title>
)" + items + R"(
  </channel>
</rss>)";
    }

    TEST (UpdateCheckAppcast, PicksTheNewestReleaseForThisPlatform)
    {
        struct Case
        {
            const char* name;
            const char* items;
            const char* version; // empty: no release
            const char* displayVersion;
            const char* releaseNotesUrl;
        };
        // Versions compare by numeric parts: 0.2.10 beats 0.2.9 because 10 is greater than 9,
        // although it sorts lower as text. In the platform and channel cases the excluded item has
        // the higher version, so filtering must come before the choice of the newest. An unusable
        // link costs a release only its notes address; the release itself is still offered.
        const Case cases[] = {
            {"version element with notes",
             R"(<item><sparkle:version>0.3.0</sparkle:version>
                <sparkle:shortVersionString>0.3 "Tape"</sparkle:shortVersionString>
                <sparkle:releaseNotesLink>https://qo.example/notes/0.3.0</sparkle:releaseNotesLink></item>)",
             "0.3.0", "0.3 \"Tape\"", "https://qo.example/notes/0.3.0"},
            {"enclosure attributes, display falls back to the version",
             R"(<item><enclosure url="https://qo.example/0.2.5.tar.gz" sparkle:version="0.2.5" length="10"/></item>)",
             "0.2.5", "0.2.5", ""},
            {"newest wins whatever the order",
             R"(<item><sparkle:version>0.2.9</sparkle:version></item>
                <item><sparkle:version>0.2.10</sparkle:version></item>
                <item><sparkle:version>0.2.2</sparkle:version></item>)",
             "0.2.10", "0.2.10", ""},
            {"the item's link stands in for release notes",
             R"(<item><sparkle:version>0.4</sparkle:version><link>https://qo.example/0.4</link></item>)", "0.4", "0.4",
             "https://qo.example/0.4"},
            {"links that are not web pages are dropped",
             R"(<item><sparkle:version>0.4</sparkle:version>
                <sparkle:releaseNotesLink>file:///etc/passwd</sparkle:releaseNotesLink>
                <link>javascript:alert(1)</link></item>)",
             "0.4", "0.4", ""},
            {"other platforms' builds are ignored",
             R"(<item><sparkle:version>0.9</sparkle:version><enclosure url="https://qo.example/w.exe" sparkle:os="windows"/></item>
                <item><sparkle:version>0.5</sparkle:version><enclosure url="https://qo.example/l.tgz" sparkle:os="linux"/></item>)",
             "0.5", "0.5", ""},
            {"releases of other channels are ignored",
             R"(<item><sparkle:version>0.9b1</sparkle:version><sparkle:channel>beta</sparkle:channel></item>
                <item><sparkle:version>0.3</sparkle:version></item>)",
             "0.3", "0.3", ""},
            {"items without a version are skipped", R"(<item><title>News</title></item>)", "", "", ""},
            {"an empty channel offers nothing", "", "", "", ""},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto appcast = readUpdateCheckAppcast (bytesOf (feedWithItems (c.items)));
            // Holds for the cases without a release too: a channel with nothing to offer is a
            // valid answer, not a broken feed.
            EXPECT_TRUE (appcast.readable);
            if (juce::String (c.version).isEmpty())
            {
                EXPECT_FALSE (appcast.newest.has_value());
                continue;
            }
            // Stops the test here when there is no release, since the checks below dereference it.
            ASSERT_TRUE (appcast.newest.has_value());
            EXPECT_EQ (appcast.newest->version, c.version);
            EXPECT_EQ (appcast.newest->displayVersion, c.displayVersion);
            EXPECT_EQ (appcast.newest->releaseNotesUrl, c.releaseNotesUrl);
        }
    }

    TEST (UpdateCheckAppcast, RefusesWhatIsNotAnAppcast)
    {
        const auto whole = feedWithItems ("<item><sparkle:version>0.3</sparkle:version></item>");
        // The documents fail at different stages. Half of the valid feed lacks its closing tags,
        // the next has a root other than rss, and another has rss without a channel. The last is
        // complete but declares its own entities, where b stands for four times the eight letters
        // of a, 32 in all; it is refused instead of being read with that as its version.
        const juce::String documents[] = {
            "",
            "not xml at all",
            whole.substring (0, whole.length() / 2),
            R"(<?xml version="1.0"?><feed><entry/></feed>)",
            R"(<rss version="2.0"><title>no channel</title></rss>)",
            R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>
               <rss><channel><item><sparkle:version>&b;</sparkle:version></item></channel></rss>)",
        };

        for (const auto& document : documents)
        {
            SCOPED_TRACE (document);
            const auto appcast = readUpdateCheckAppcast (bytesOf (document));
            EXPECT_FALSE (appcast.readable);
            EXPECT_FALSE (appcast.newest.has_value());
        }
    }
} // namespace
} // namespace qo::desktop
