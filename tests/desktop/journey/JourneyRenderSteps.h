#pragma once

#include "desktop/render/SettingsRenderModalLayout.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "tests/desktop/journey/MusicianJourney.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

/*
    The musician renders the song: File > Render's shortcut opens the RENDER
    dialog over the preferences, RENDER with its defaults (the whole song,
    the song loop being off; one master WAV at 44100 Hz, 24 bit, named after
    the project) writes it into "Renders" of the library and closes the
    preferences. The file is read back: its rate, depth and the beat's first
    bar at its ticks with its tones, as the song plays it.
*/
namespace qo::test::journey
{

/** RENDER of the RENDER dialog, in the window: the dialog covers the settings modal's panel,
    which the modal lays over the whole player. */
inline juce::Point<int> renderDialogButton (const WindowPlaces& places)
{
    const auto panel = desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()).panel;
    const auto render = desktop::computeSettingsRenderModalLayout (panel.withZeroOrigin(), false).render;
    return places.inWindow (render + panel.getPosition()).getCentre();
}

/** Reads a whole WAV file: its rate, depth and first channel; nothing when it cannot. */
struct RenderedWav
{
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> audio;
};

inline std::optional<RenderedWav> readRenderedWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return std::nullopt;

    RenderedWav read;
    read.sampleRate = reader->sampleRate;
    read.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    read.audio.setSize (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&read.audio, 0, read.audio.getNumSamples(), 0, true, false);
    return read;
}

/** Ctrl+Shift+R, RENDER; the master file written and heard as the song's first bar. Empty, or
    what went wrong. */
inline juce::String renderTheSongFromTheDialog (MusicianJourney& journey)
{
    auto& app = journey.app;
    const auto library = app.package.getParentDirectory();
    // Named after the project, which the journey's song leaves unnamed: the one file there.
    const auto renders = library.getChildFile ("Renders");
    juce::File target;
    const auto& places = app.places;

    const auto before = waitForScreen (places.window, [] (const Screenshot&) { return true; });

    if (! before.has_value())
        return "no screenshot of the window";

    if (! pressKeys ({"ctrl+shift+r"}))
        return "xdotool could not press Ctrl+Shift+R";

    const auto opened = waitForScreen (places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); });

    if (! opened.has_value())
        return "Ctrl+Shift+R showed nothing";

    if (! clickAt (app.windowId, renderDialogButton (places)))
        return "the click on RENDER failed";

    // The file is complete once its reader finds the whole song in it; the render runs far
    // faster than the song plays, the bound only ends a broken run.
    std::optional<RenderedWav> rendered;
    const auto written = waitFor (
        [&]
        {
            const auto files = renders.findChildFiles (juce::File::findFiles, false, "*.wav");
            target = files.size() == 1 ? files.getFirst() : juce::File();
            rendered = target.existsAsFile() ? readRenderedWav (target) : std::nullopt;
            return rendered.has_value() &&
                   rendered->audio.getNumSamples() >
                       static_cast<int> (beatFramesForTicks (JourneySong::bars * JourneySong::barTicks, 44100));
        },
        std::chrono::seconds (60));

    if (! written)
        return "no complete WAV file in " + renders.getFullPathName() + " after RENDER; " +
               app.application->describeForFailure();

    juce::String problems;

    // The preferences close once the render has finished, later than the file is complete on a
    // loaded machine: what follows needs the player's keys.
    const settingsmoves::SettingsWindowsPlaces settings (places);

    if (! waitForScreen (places.window, [&] (const Screenshot& shot) { return ! settings.showsSettings (shot); })
              .has_value())
        problems << "the preferences stayed open after the render; ";

    if (rendered->sampleRate != 44100.0 || rendered->bitsPerSample != 24)
        problems << "the file is " << rendered->sampleRate << " Hz, " << rendered->bitsPerSample << " bit; ";

    const auto heard = findPadBeatOnsets (rendered->audio.getReadPointer (0), rendered->audio.getNumSamples(), 44100.0);
    const auto expected = JourneySong::expectedOnsets (2, 44100);

    if (const auto late = whyNotPlayedOnTime (heard, expected, 2); late.isNotEmpty())
        problems << "the render is not the song: " << late;
    else if (heard.front().frame > 2)
        problems << "the render starts " << heard.front().frame << " frames late; ";

    return problems;
}

} // namespace qo::test::journey
