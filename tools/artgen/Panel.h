#pragma once

// The panel photographs: the unit's front with its printed scales and legends, on
// and off. Controls are separate film strips laid over these.

#include "ArtKit.h"

namespace artgen
{
/** Where the painted panel, the nameplate and the dark head band lie on the unit's
    front, in logical pixels. */
struct FrontLayout
{
    juce::Rectangle<float> panel, nameplate, band;
};
/** The front of the editor's panel picture. */
FrontLayout editorFront();

/** The bare front of the unit at twice its logical size: case, painted panel,
    nameplate, head band and screws, with the studio lighting. `height` is in image pixels. */
juce::Image makeFrontSurface (int height, const FrontLayout& layout);

/** Engraves the product name and maker onto the nameplate (logical coordinates). */
void drawNameplateLettering (juce::Graphics& g, const Typefaces& typefaces, juce::Rectangle<float> plate);

struct PanelPictures
{
    juce::Image poweredOn, poweredOff;
};
PanelPictures makePanelPictures (const Typefaces& typefaces);

} // namespace artgen
