/*
 * Shows the system's file and folder dialogs and hands the answer back through a callback. Each
 * choose method builds a chooser with its own title, starting place and patterns and passes it to
 * `launch` with flags for opening or saving, files or folders. `launch` keeps it in `active`,
 * starts it without blocking and posts the answer to the message loop, where the callback runs if
 * this object still exists.
 */
#include "desktop/controller/DesktopFileChoosers.h"

#include "audio/files/SharedAudioFormatManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

namespace
{
    class NativeFileChoosers final : public DesktopFileChoosers
    {
    public:
        void chooseProjectToLoad (std::function<void (juce::File)> onChosen) override
        {
            // A package is a folder: folders can be chosen as well as files.
            launch (std::make_unique<juce::FileChooser> (loadTitle, juce::File(), loadPatterns),
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                        juce::FileBrowserComponent::canSelectDirectories,
                    std::move (onChosen));
        }

        void chooseExportDestination (const juce::File& initialFile, std::function<void (juce::File)> onChosen) override
        {
            // The save flags differ from the open ones: the named file need not exist yet, and
            // picking an existing one asks the user first.
            launch (std::make_unique<juce::FileChooser> (exportTitle, initialFile, exportPatterns),
                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                        juce::FileBrowserComponent::warnAboutOverwriting,
                    std::move (onChosen));
        }

        void chooseAudioFile (std::function<void (juce::File)> onChosen) override
        {
            // The patterns are asked for at each call, so the dialog offers what the audio import
            // reports at that moment.
            launch (std::make_unique<juce::FileChooser> (audioFileTitle, juce::File(), audioFilePatterns()),
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    std::move (onChosen));
        }

        void chooseMidiMappingPresetToLoad (std::function<void (juce::File)> onChosen) override
        {
            launch (std::make_unique<juce::FileChooser> (
                        presetLoadTitle, juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                        presetLoadPatterns),
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    std::move (onChosen));
        }

        void chooseMidiMappingPresetSaveTarget (const juce::File& initialFile,
                                                std::function<void (juce::File)> onChosen) override
        {
            launch (std::make_unique<juce::FileChooser> (presetSaveTitle, initialFile, presetSavePatterns),
                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                        juce::FileBrowserComponent::warnAboutOverwriting,
                    std::move (onChosen));
        }

        void chooseFolder (const juce::String& title, const juce::File& initialFolder,
                           std::function<void (juce::File)> onChosen) override
        {
            launch (std::make_unique<juce::FileChooser> (title, initialFolder, juce::String()),
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                    std::move (onChosen));
        }

    private:
        // Takes ownership of the chooser. A null `onChosen` still shows the dialog, but its answer
        // is dropped.
        void launch (std::unique_ptr<juce::FileChooser> chooser, int flags, std::function<void (juce::File)> onChosen)
        {
            // The chooser must outlive this call, since `launchAsync` returns at once. Storing it
            // here destroys the previous one, which closes a dialog still open.
            active = std::move (chooser);
            // The result is copied into the posted call, because `finished` may be gone when that
            // runs. A cancelled dialog gives an empty file, which is passed on like any other
            // answer.
            active->launchAsync (flags,
                                 [callback = std::move (onChosen),
                                  weakAlive = std::weak_ptr<bool> (alive)] (const juce::FileChooser& finished)
                                 {
                                     // Answered from the next message-loop turn: the answer may open
                                     // another chooser, which destroys this one.
                                     juce::MessageManager::callAsync (
                                         [callback, weakAlive, result = finished.getResult()]
                                         {
                                             // The object may have been destroyed between the
                                             // dialog's end and this turn; the expired weak
                                             // pointer then keeps the callback from running.
                                             if (weakAlive.lock() != nullptr && callback != nullptr)
                                                 callback (result);
                                         });
                                 });
        }

        // Only its lifetime matters, not its value: it goes with this object, and the weak
        // pointers held by pending answers expire.
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);
        std::unique_ptr<juce::FileChooser> active;
    };
} // namespace

juce::String DesktopFileChoosers::audioFilePatterns()
{
    return audio::supportedAudioFileWildcard();
}

std::unique_ptr<DesktopFileChoosers> makeNativeFileChoosers()
{
    return std::make_unique<NativeFileChoosers>();
}

} // namespace qo::desktop
