#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The VST page of the settings modal: the plug-in scan, its locations and the scanned
    plug-ins. */
struct SettingsVstPageLayout
{
    juce::Rectangle<int> scan, format, title, foundCount, progressBar, status, addLocation, locationsTitle,
        locationList, scannedTitle, scannedList;
};

/** SCAN (118) and FORMAT (170) at the right of a 60 px title row; 18 px, the progress row
    (18: found count 110 at the right); 12 px, the status (24); 18 px, ADD LOCATION (180) at
    the right of a 36 px title row; 8 px, the location list a / 2 high with a the height left
    less 44; 16 px, the scanned title (28); 6 px, the scanned list. Pure. */
SettingsVstPageLayout computeSettingsVstPageLayout (juce::Rectangle<int> area);

} // namespace qo::desktop
