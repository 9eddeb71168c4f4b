/*
 * Draws every picture the plug-in embeds and records each twice: as a juce::Image under its
 * relative path in images, for lookup through ArtSet::image, and as PNG bytes in files. The icon
 * files are encoded straight into files and have no images entry.
 */
#include "ArtSet.h"

#include "About.h"
#include "BarButtons.h"
#include "Icons.h"
#include "Knobs.h"
#include "Lamps.h"
#include "Panel.h"
#include "Switches.h"
#include "VuMeter.h"

namespace artgen
{
juce::Image ArtSet::image (const juce::String& path) const
{
    // An unknown path, including any icon file, gives a null juce::Image.
    const auto found = images.find (path);
    return found != images.end() ? found->second : juce::Image();
}

ArtSet drawArtSet (const Typefaces& typefaces)
{
    ArtSet art;
    // Keeps images and files in step; adding the same path twice would overwrite the map entry but
    // append a second file.
    auto addPicture = [&] (const juce::String& path, const juce::Image& image) {
        art.images[path] = image;
        art.files.push_back ({ path, encodePng (image) });
    };

    // Film-strip geometry: frame width x frame height x frame count, at twice the shown size.
    const auto panel = makePanelPictures (typefaces);
    // The panel is drawn once and supplies both the powered-on and powered-off backgrounds.
    addPicture ("product/Background.png", panel.poweredOn);
    addPicture ("product/BackgroundOff.png", panel.poweredOff);
    addPicture ("product/About.png", makeAboutPicture (typefaces));
    addPicture ("product/Knob_Big_Left.png", makeKnobStrip (193, 192, 128, KnobVariant::left));
    addPicture ("product/Knob_Big_Center.png", makeKnobStrip (193, 192, 128, KnobVariant::centre));
    addPicture ("product/Knob_Big_Right.png", makeKnobStrip (193, 192, 128, KnobVariant::right));
    addPicture ("product/Knob_Small_Left.png", makeKnobStrip (128, 128, 128, KnobVariant::left));
    addPicture ("product/Knob_Small_Center.png", makeKnobStrip (128, 128, 128, KnobVariant::centre));
    addPicture ("product/Knob_Small_Right.png", makeKnobStrip (122, 122, 128, KnobVariant::right));
    addPicture ("product/Knob_Mode.png", makeModeSelectorStrip (256, 12));
    addPicture ("product/VU_Needle.png", makeVuNeedleStrip (368, 222, 128));
    addPicture ("product/LED_Peak.png", makeLampStrip (180, 12, LampColour::red));
    addPicture ("product/LED_Power.png", makeLampStrip (180, 2, LampColour::amber));
    addPicture ("product/Switch_Left.png", makeToggleStrip (145, 101));
    addPicture ("product/Switch_Right.png", makeToggleStrip (144, 101));
    addPicture ("product/Switch_DryPreamp.png", makeSlideSwitchStrip (90, 40));
    addPicture ("product/Switch_Tap.png", makePushButtonStrip (102, 101));
    addPicture ("common/banner.png", makeBannerStrip (typefaces, 342, 54));
    addPicture ("common/settings.png", makeSettingsStrip (46, 54));

    // Binds the typefaces so the icon builders can ask for the product icon by pixel size alone;
    // drawMakerIcon and drawFolderIcon are passed as they are.
    auto productIcon = [&] (int size) { return drawProductIcon (typefaces, size); };
    art.files.push_back ({ "product/OVIcon.icns", makeIcns (productIcon) });
    // Every .ico file is requested at the same seven sizes, from 16 to 256.
    art.files.push_back ({ "product/OVIcon.ico", makeIco (productIcon, { 16, 24, 32, 48, 64, 128, 256 }) });
    art.files.push_back ({ "common/OVIcon.ico", makeIco (drawMakerIcon, { 16, 24, 32, 48, 64, 128, 256 }) });
    art.files.push_back ({ "common/OVFolderIcon.ico", makeIco (drawFolderIcon, { 16, 24, 32, 48, 64, 128, 256 }) });
    return art;
}

} // namespace artgen
