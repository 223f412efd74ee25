#pragma once

#include "desktop/controller/SettingsRenderRequest.h"
#include "desktop/settings/SettingsDropdownButton.h"
#include "desktop/settings/SettingsModalPanels.h"
#include "desktop/settings/SettingsSectionHeader.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"
#include "ui/widgets/DropdownMenuItem.h"
#include "ui/widgets/SettingsScrollBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qo::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

/**
    The RENDER dialog over the settings modal: range, master or stems,
    destination, name, file type, sample rate and bit depth or MP3 bit rate,
    and for stems the pads, groups and audio tracks to render. RENDER hands
    the request to `onRender` and the dialog stays open: the render flow
    closes the settings modal, and with it the dialog, once the render
    succeeded. Every `openWithSetup` starts afresh from the setup.

    Message thread only; the theme and the dropdown overlay outlive it.
*/
class SettingsRenderModal final : public SettingsRenderPanel, private ui::ThemeListener
{
public:
    using DestinationCallback = std::function<void (juce::File folder, juce::String label, juce::String data)>;

    static constexpr const char* defaultName = "NEW PROJECT";
    static constexpr int nameLimit = 80;

    explicit SettingsRenderModal (ui::ThemeSettings& theme);
    ~SettingsRenderModal() override;

    /** RENDER's request. */
    std::function<void (SettingsRenderRequest)> onRender;
    /** DESTINATION: asks for a folder; the answer may come after the dialog is gone. */
    std::function<void (DestinationCallback)> onChooseDestination;

    /** The window's menus; without one no dropdown opens. */
    void setDropdownOverlay (ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }

    bool isAvailable() const override { return true; }
    void openWithSetup (const DesktopRenderSetup& setup) override;
    void closePanel() override;

    /** The request as RENDER sends it: the trimmed name, else the project's, else
        "NEW PROJECT". */
    SettingsRenderRequest makeRequest() const;

    /** A stem row: a check box, a label and a detail; one click flips it (a tooltip client, as
        every button is). */
    class StemToggleRow final : public juce::Button, private ui::ThemeListener
    {
    public:
        StemToggleRow (ui::ThemeSettings& theme, juce::String label, juce::String detail, int indent);
        ~StemToggleRow() override;

        const juce::String& getLabel() const noexcept { return label; }
        const juce::String& getDetail() const noexcept { return detail; }
        int getIndent() const noexcept { return indent; }
        bool isSelected() const noexcept { return selected; }
        void setSelected (bool shouldBeSelected);

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        void themeChanged() override { repaint(); }

        ui::ThemeSettings& theme;
        juce::String label, detail;
        int indent = 0;
        bool selected = true;
    };

    /** The stem rows in order: group rows each followed by its pads, then the tracks. */
    int getStemRowCount() const noexcept { return static_cast<int> (stemRows.size()); }
    StemToggleRow& getStemRow (int index) { return *stemRows[static_cast<std::size_t> (index)].row; }

    SettingsDropdownButton& getRangeButton() noexcept { return rangeButton; }
    SettingsDropdownButton& getTypeButton() noexcept { return typeButton; }
    SettingsDropdownButton& getDestinationButton() noexcept { return destinationButton; }
    SettingsDropdownButton& getFileTypeButton() noexcept { return fileTypeButton; }
    SettingsDropdownButton& getSampleRateButton() noexcept { return sampleRateButton; }
    SettingsDropdownButton& getBitRateButton() noexcept { return bitRateButton; }
    SettingsUnderlineButton& getRenderButton() noexcept { return renderButton; }
    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::Viewport& getStemListViewport() noexcept { return stemViewport; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    struct StemListContent final : public juce::Component
    {
        explicit StemListContent (ui::ThemeSettings& themeToUse)
            : theme (themeToUse)
        {
        }
        void paint (juce::Graphics& g) override;

        ui::ThemeSettings& theme;
        bool empty = true;
    };

    struct StemRowEntry
    {
        /** 0 group, 1 pad, 2 audio track. */
        int kind = 0;
        int groupPosition = -1;
        int itemPosition = -1;
        std::unique_ptr<StemToggleRow> row;
    };

    void themeChanged() override;
    void updateButtonTexts();
    void rebuildStemRows();
    void updateStemToggleStates();
    void layoutStemRows();
    void flipStemRow (int kind, int groupPosition, int itemPosition);
    void showMenu (SettingsDropdownButton& button, std::vector<ui::DropdownMenuItem> items,
                   std::function<void (int)> onChoice);
    void showRangeMenu();
    void showTypeMenu();
    void showFileTypeMenu();
    void showSampleRateMenu();
    void showBitDepthMenu();
    void chooseDestination();
    void dismissMenu();
    void hideDialog();

    ui::ThemeSettings& theme;
    SettingsCloseButton closeButton;
    SettingsDropdownButton rangeButton, typeButton, destinationButton;
    juce::TextEditor nameEditor;
    SettingsDropdownButton fileTypeButton, sampleRateButton, bitRateButton;
    SettingsUnderlineButton cancelButton, renderButton;
    ui::SettingsScrollBarLookAndFeel scrollBarLook;
    StemListContent stemContent;
    juce::Viewport stemViewport;
    std::vector<StemRowEntry> stemRows;
    DesktopRenderSetup context;
    SettingsRenderRequest request;
    ui::DropdownMenuOverlay* menuOverlay = nullptr;
    juce::Rectangle<int> titleArea, stemsCaptionArea;

    JUCE_DECLARE_NON_COPYABLE (SettingsRenderModal)
};

} // namespace qo::desktop
