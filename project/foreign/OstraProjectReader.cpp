/*
 * Reads an OSTRA document into an `OstraProjectState`. The file entry loads the bytes, the text
 * entry copies its string into a block, and both end in `readOstraProjectStateFromBytes`, which
 * scans the text, parses the reduced form and hands the tree to `readDocument`. The scan sets
 * sample texts aside, so the parser sees short "@" marks in their place and the pads get views
 * into the original bytes. Such a pad shares ownership of those bytes, which keeps them alive
 * after the reader returns. Missing attributes take defaults; a wrong root, a missing ProjectState
 * or too few pads throws.
 */
#include "project/foreign/OstraProjectReader.h"

#include "project/foreign/OstraBase64.h"
#include "project/foreign/OstraXmlText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qo::project
{
namespace
{
    const char* const notAnOstraProject = "Selected file is not an OSTRA project.";

    // The attribute lets callers go on without a return or break after it, as the switch over the
    // scan's result does.
    [[noreturn]] void failOstraRead (const char* message)
    {
        throw std::runtime_error (message);
    }

    /** `value` within low..high; not a number reads as `low`. */
    double clampNumber (double value, double low, double high)
    {
        // Tested first because std::clamp passes not a number through; infinities go to the nearer
        // bound.
        return std::isnan (value) ? low : std::clamp (value, low, high);
    }

    float clampControl (double value)
    {
        return static_cast<float> (clampNumber (value, 0.0, 1.0));
    }

    double finiteOr (double value, double fallback)
    {
        return std::isfinite (value) ? value : fallback;
    }

    /** Sets control `insertEffectType` to the legacy effect's control when it is on. */
    void applyLegacyControl (OstraEffectPage& page)
    {
        if (page.enabled && page.insertEffectType >= 0 && page.insertEffectType < ostraEffectCount)
            page.controls[(size_t)page.insertEffectType] = clampControl (page.control);
    }

    /** The embedded samples the scan set aside, and the bytes their views point into. */
    struct SetAside
    {
        std::shared_ptr<const void> owner;
        // A reference into the scan's result, so this must not outlive the call that made the
        // scan.
        const std::vector<std::string_view>& values;
    };

    /** "@" + the index of a value set aside, or the value as the parser read it. */
    void readEmbeddedSample (const juce::XmlElement& element, const SetAside& setAside, OstraPad& pad)
    {
        const auto& value = element.getStringAttribute ("embeddedSampleData");

        // Sample text proper starts with a decimal count, so a mark such as "@12" is not mistaken
        // for it. An index beyond the list falls through and is kept as plain text.
        if (value.startsWithChar ('@') && value.length() > 1 && value.substring (1).containsOnly ("0123456789"))
        {
            const auto index = static_cast<size_t> (value.substring (1).getLargeIntValue());

            if (index < setAside.values.size())
            {
                pad.embeddedSampleData = setAside.values[index];
                pad.embeddedSampleOwner = setAside.owner;
                return;
            }
        }

        if (value.isEmpty())
            return;

        // The string sits behind the shared pointer, so moving the pointer leaves the view on it
        // valid.
        auto copy = std::make_shared<const std::string> (value.toStdString());
        pad.embeddedSampleData = *copy;
        pad.embeddedSampleOwner = std::move (copy);
    }

    OstraPad readPad (const juce::XmlElement& element, const SetAside& setAside)
    {
        OstraPad pad;
        pad.sampleName = element.getStringAttribute ("sampleName");
        pad.sampleAssetId = element.getStringAttribute ("sampleAssetId");
        readEmbeddedSample (element, setAside, pad);

        if (element.hasAttribute ("lengthInSamples"))
            pad.lengthInSamples = element.getStringAttribute ("lengthInSamples").getLargeIntValue();

        if (element.hasAttribute ("trimStartSample"))
            pad.trimStartSample = element.getStringAttribute ("trimStartSample").getLargeIntValue();

        // A missing trim end means the end of the sample, so the length must have been read by
        // now.
        pad.trimEndSample = element.hasAttribute ("trimEndSample")
                                ? element.getStringAttribute ("trimEndSample").getLargeIntValue()
                                : pad.lengthInSamples;

        pad.durationSeconds = finiteOr (element.getDoubleAttribute ("durationSeconds", 0.0), 0.0);
        pad.pitchControl = finiteOr (element.getDoubleAttribute ("pitchControl", 0.5), 0.5);
        pad.gainDb = finiteOr (element.getDoubleAttribute ("gainDb", 0.0), 0.0);
        pad.qualityMode = element.getIntAttribute ("qualityMode", 1);
        pad.channelMode = element.getIntAttribute ("channelMode", 1);
        pad.directionMode = element.getIntAttribute ("directionMode", 0);

        auto& page = pad.page;
        page.insertEffectType = element.getIntAttribute ("insertEffectType", element.getIntAttribute ("effectType", 0));
        // Any number other than 0 switches the effect on; text that is no number reads as 0, so
        // "true" leaves it off.
        page.enabled = element.getDoubleAttribute ("effectEnabled", 0.0) != 0.0;
        page.control = static_cast<float> (finiteOr (element.getDoubleAttribute ("effectControl", 0.0), 0.0));
        readOstraPageSlotTypes (element, {}, page.slotTypes);
        readOstraPageControls (element, {}, page.controls);

        // Control 0 follows the pad's pitch whatever the page attributes said; control 1 follows
        // the time control only where that is given.
        page.controls[0] = clampControl (pad.pitchControl);

        if (element.hasAttribute ("timeControl"))
            page.controls[1] = clampControl (element.getDoubleAttribute ("timeControl", 0.5));

        // Last, since it overwrites a control read above, pitch and time included.
        applyLegacyControl (page);
        return pad;
    }

    OstraPatternSlot readPatternSlot (const juce::XmlElement& element)
    {
        OstraPatternSlot slot;
        // A step count of 0 becomes 1 and 100 becomes 64; swing stays between 50 and 75.
        slot.stepCount = std::clamp (element.getIntAttribute ("patternStepCount", 16), 1, 64);
        slot.swingPercent = std::clamp (element.getIntAttribute ("patternSwingPercent", 50), 50, 75);

        for (int row = 0; row < ostraPatternRows; ++row)
        {
            const auto r = static_cast<size_t> (row);
            const juce::String number (row);
            // An absent attribute leaves its row empty. Each row has the length its own text gave,
            // which need not match `stepCount`.
            slot.rowMask[r] = readOstraRowBytes (element, "patternRowMask" + number);
            slot.rowVelocities[r] = readOstraRowBytes (element, "patternRowVelocities" + number);
            slot.rowGateLengths[r] = readOstraRowBytes (element, "patternRowGateLengths" + number);
            slot.rowNudges[r] = readOstraRowBytes (element, "patternRowNudges" + number);
            slot.rowPans[r] = readOstraRowBytes (element, "patternRowPans" + number);
        }

        return slot;
    }

    /** A bank's or the master's page from the UiState attributes with the prefix. */
    void readUiPage (const juce::XmlElement& element, const juce::String& prefix, OstraEffectPage& page,
                     OstraEffectPage::Kind kind)
    {
        // Set before the attributes are read: the defaults depend on the kind of page, and absent
        // slots keep them.
        page.slotTypes = ostraDefaultSlotTypes (kind);
        page.insertEffectType =
            element.getIntAttribute (prefix + "InsertEffectType", element.getIntAttribute (prefix + "EffectType", 0));
        page.enabled = element.getDoubleAttribute (prefix + "EffectEnabled", 0.0) != 0.0;
        page.control = static_cast<float> (finiteOr (element.getDoubleAttribute (prefix + "EffectControl", 0.0), 0.0));
        readOstraPageSlotTypes (element, prefix, page.slotTypes);
        readOstraPageControls (element, prefix, page.controls);
        applyLegacyControl (page);
    }

    void readUiState (const juce::XmlElement& uiState, OstraProjectState& state)
    {
        // Attribute names are built on these: "bankA" gives "bankAChokeEnabled", "bankASlotType0"
        // and so on.
        const char* const banks[] = {"bankA", "bankB", "bankC", "bankD"};

        for (size_t bank = 0; bank < 4; ++bank)
        {
            const juce::String prefix (banks[bank]);
            state.bankChoke[bank] = uiState.getDoubleAttribute (prefix + "ChokeEnabled", 0.0) != 0.0;
            readUiPage (uiState, prefix, state.bankPages[bank], OstraEffectPage::Kind::bank);
        }

        readUiPage (uiState, "master", state.masterPage, OstraEffectPage::Kind::master);
    }

    OstraProjectState readDocument (const juce::XmlElement& root, const SetAside& setAside)
    {
        if (! root.hasTagName ("OSTRAState"))
            failOstraRead (notAnOstraProject);

        OstraProjectState state;

        // If several parameters carry this id, the last one counts.
        if (const auto* parameters = root.getChildByName ("Parameters"))
            for (const auto* parameter : parameters->getChildWithTagNameIterator ("PARAM"))
                if (parameter->getStringAttribute ("id") == "manualBpm")
                    state.bpm = clampNumber (parameter->getDoubleAttribute ("value", state.bpm), 20.0, 320.0);

        const auto* projectState = root.getChildByName ("ProjectState");

        if (projectState == nullptr)
            failOstraRead ("OSTRA project is missing ProjectState.");

        // Pads beyond the 32nd are passed over; fewer than 32 is an error, and the converter takes
        // a pad's index as its bank and position.
        if (const auto* pads = projectState->getChildByName ("Pads"))
            for (const auto* pad : pads->getChildWithTagNameIterator ("Pad"))
                if (state.pads.size() < static_cast<size_t> (ostraPadCount))
                    state.pads.push_back (readPad (*pad, setAside));

        if (state.pads.size() < static_cast<size_t> (ostraPadCount))
            failOstraRead ("OSTRA project must contain 32 pad slots.");

        if (const auto* pattern = projectState->getChildByName ("Pattern"))
        {
            for (const auto* slot : pattern->getChildWithTagNameIterator ("PatternSlot"))
            {
                // Each slot holds 160 rows; a file of tiny slots could otherwise cost gigabytes.
                if (state.patternSlots.size() >= static_cast<size_t> (maxOstraPatternSlots))
                    failOstraRead ("OSTRA project is too large to import.");

                state.patternSlots.push_back (readPatternSlot (*slot));
            }
        }

        // The pattern index is kept as written and is not checked against the slots; a repeat
        // count below 1 becomes 1.
        if (const auto* song = projectState->getChildByName ("Song"))
            for (const auto* entry : song->getChildWithTagNameIterator ("SongEntry"))
                state.songEntries.push_back ({entry->getIntAttribute ("songPatternIndex", 0),
                                              std::max (1, entry->getIntAttribute ("songRepeatCount", 1))});

        if (const auto* uiState = root.getChildByName ("UiState"))
            readUiState (*uiState, state);

        return state;
    }
} // namespace

void readOstraPageSlotTypes (const juce::XmlElement& element, const juce::String& prefix,
                             std::array<std::int32_t, ostraPageSlots>& slotTypes)
{
    // Pads have no prefix and a stem of their own: "effectSlotType0", against "masterSlotType0"
    // for the master.
    const auto stem = prefix.isEmpty() ? juce::String ("effectSlotType") : prefix + "SlotType";

    // Absent slots keep the caller's value. Numbers outside the range go to its nearer end, so -1
    // reads as effect 0.
    for (int i = 0; i < ostraPageSlots; ++i)
        if (const auto name = stem + juce::String (i); element.hasAttribute (name))
            slotTypes[(size_t)i] = std::clamp (element.getIntAttribute (name), 0, ostraEffectCount - 1);
}

void readOstraPageControls (const juce::XmlElement& element, const juce::String& prefix,
                            std::array<float, ostraEffectCount>& controls)
{
    const auto stem = prefix.isEmpty() ? juce::String ("effectPageControl") : prefix + "Control";

    for (int i = 0; i < ostraEffectCount; ++i)
        if (const auto name = stem + juce::String (i); element.hasAttribute (name))
            controls[(size_t)i] = clampControl (element.getDoubleAttribute (name));
}

std::vector<std::uint8_t> readOstraRowBytes (const juce::XmlElement& element, const juce::String& attributeName)
{
    std::vector<std::uint8_t> bytes;

    // The result needs no test: without a "." the vector is empty as well, the same as for an
    // absent attribute.
    if (element.hasAttribute (attributeName))
        decodeOstraBase64 (element.getStringAttribute (attributeName).toRawUTF8(), bytes);

    return bytes;
}

OstraProjectState readOstraProjectStateFromBytes (std::shared_ptr<const juce::MemoryBlock> bytes)
{
    const auto* data = static_cast<const char*> (bytes->getData());
    std::string_view text (data, bytes->getSize());
    const auto* unsignedData = reinterpret_cast<const juce::uint8*> (data);

    // A text in UTF-16 is read as JUCE reads it and scanned as UTF-8.
    if (text.size() >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (unsignedData) ||
                             juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (unsignedData)))
        return readOstraProjectStateFromText (juce::String::createStringFromData (
            data, static_cast<int> (std::min<std::size_t> (text.size(), 0x7fffffff))));

    // Only the view moves on; the block stays whole, and later views still point into it.
    if (text.size() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (unsignedData))
        text.remove_prefix (3);

    // Scanning comes before parsing, so that a refused or oversized text never reaches the parser.
    auto scan = scanOstraXmlText (text);

    switch (scan.check)
    {
    case OstraXmlCheck::acceptable:
        break;
    case OstraXmlCheck::tooLarge:
        failOstraRead ("OSTRA project is too large to import.");
    case OstraXmlCheck::refused:
        failOstraRead (notAnOstraProject);
    }

    // Parsed from the text in memory: a document parsed from the file could pull in others.
    const auto root = juce::XmlDocument::parse (juce::String::createStringFromData (
        scan.reducedText.data(), static_cast<int> (std::min<std::size_t> (scan.reducedText.size(), 0x7fffffff))));

    if (root == nullptr)
        failOstraRead (notAnOstraProject);

    // Moving the shared pointer does not move the block, so the views stay valid, and `scan` is
    // still in scope for the reference to its values.
    return readDocument (*root, {std::move (bytes), scan.embeddedValues});
}

OstraProjectState readOstraProjectStateFromText (const juce::String& text)
{
    // A block of its own lets the pads' views outlive `text`. UTF-8 never starts with a UTF-16
    // mark, so a call from the UTF-16 branch does not come round to that branch again.
    const auto bytes = std::make_shared<juce::MemoryBlock> (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return readOstraProjectStateFromBytes (bytes);
}

OstraProjectState readOstraProjectState (const juce::File& file, std::int64_t maxFileBytes)
{
    juce::FileInputStream input (file);

    if (input.failedToOpen())
        failOstraRead (notAnOstraProject);

    const auto length = input.getTotalLength();

    // Checked before the block is allocated, so the limit also bounds the memory taken here.
    if (length > maxFileBytes)
        failOstraRead ("OSTRA project is too large to import.");

    // One block of the file's size, filled in place: the only copy of the samples' text.
    auto bytes = std::make_shared<juce::MemoryBlock> (static_cast<std::size_t> (std::max<std::int64_t> (0, length)));
    auto* data = static_cast<char*> (bytes->getData());
    std::int64_t filled = 0;

    // Takes at most 16777216 bytes at a time, since `read` counts in int and the file's length is
    // 64-bit.
    while (filled < length)
    {
        const auto got =
            input.read (data + filled, static_cast<int> (std::min<std::int64_t> (length - filled, 1 << 24)));

        // A read error or an early end keeps what came so far and leaves the judgement to the scan
        // and the parser.
        if (got <= 0)
            break;

        filled += got;
    }

    // Cuts the block to the bytes that arrived, and does so before any view is taken into it, as
    // resizing may move the storage.
    bytes->setSize (static_cast<std::size_t> (filled));
    return readOstraProjectStateFromBytes (std::move (bytes));
}

} // namespace qo::project
