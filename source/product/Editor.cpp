#include "product/Editor.h"

#include "framework/base_processor/BaseProcessor.h"
#include "framework/gui/ApproximatelyEqual.h"
#include "product/Parameters.h"
#include "product/Processor.h"

#include <PluginBinaryData.h>

namespace OVL
{
namespace
{
enum class Kind
{
    knob,           // position is the centre
    toggle,         // top frame shows the second choice
    invertedToggle, // bottom frame shows the second choice
    tapButton,
    meter
};

// Every control of the panel in creation order, in logical pixels over the photograph.
// Knobs are placed by their centre, everything else by its top-left corner. `target`
// is a parameter index, or for a meter the engine's meter index.
struct Placement
{
    Kind kind;
    const char* filmStrip;
    int numFrames;
    int x, y, width, height;
    int target;
};

constexpr int vuNeedleMeter = 0;
constexpr int peakLampMeter = 1;

using namespace KT650;

constexpr Placement panelControls[] = {
    { Kind::invertedToggle, "LED_Power_png", 2, 86, 133, 90, 90, power },
    { Kind::toggle, "Switch_DryPreamp_png", 2, 108, 278, 45, 20, dryPre },
    { Kind::knob, "Knob_Mode_png", 12, 345, 333, 128, 128, mode },
    { Kind::knob, "Knob_Big_Left_png", 128, 131, 401, 96, 96, inVol },
    { Kind::knob, "Knob_Big_Right_png", 128, 1145, 401, 96, 96, outVol },
    { Kind::knob, "Knob_Big_Center_png", 128, 581, 401, 96, 96, feedback },
    { Kind::knob, "Knob_Big_Center_png", 128, 722, 401, 96, 96, repeatRate },
    { Kind::knob, "Knob_Big_Center_png", 128, 866, 401, 96, 96, echoVol },
    { Kind::knob, "Knob_Big_Center_png", 128, 581, 224, 96, 96, bass },
    { Kind::knob, "Knob_Big_Center_png", 128, 722, 224, 96, 96, treble },
    { Kind::knob, "Knob_Big_Center_png", 128, 866, 224, 96, 96, reverbVolume },
    { Kind::tapButton, "Switch_Tap_png", 2, 283, 569, 51, 50, tapTempo },
    { Kind::invertedToggle, "Switch_Left_png", 2, 72, 569, 72, 50, send },
    { Kind::invertedToggle, "Switch_Left_png", 2, 170, 569, 72, 50, sync },
    { Kind::invertedToggle, "Switch_Right_png", 2, 1134, 569, 72, 50, power },
    { Kind::invertedToggle, "Switch_Right_png", 2, 1032, 569, 72, 50, dryMute },
    { Kind::knob, "Knob_Small_Center_png", 128, 430, 594, 64, 64, dryLevel },
    { Kind::knob, "Knob_Small_Center_png", 128, 533, 594, 64, 64, floorLevel },
    { Kind::knob, "Knob_Small_Center_png", 128, 636, 594, 64, 64, dropouts },
    { Kind::knob, "Knob_Small_Center_png", 128, 738, 594, 64, 64, headroom },
    { Kind::knob, "Knob_Small_Center_png", 128, 842, 594, 64, 64, wowFlutter },
    { Kind::knob, "Knob_Small_Center_png", 128, 945, 594, 64, 64, motorAcc },
    { Kind::knob, "Knob_Small_Left_png", 128, 112, 742, 64, 64, h1Pos },
    { Kind::knob, "Knob_Small_Left_png", 128, 210, 742, 64, 64, h1Level },
    { Kind::knob, "Knob_Small_Left_png", 128, 308, 742, 64, 64, h1Pan },
    { Kind::knob, "Knob_Small_Center_png", 128, 430, 742, 64, 64, h2Pos },
    { Kind::knob, "Knob_Small_Center_png", 128, 528, 742, 64, 64, h2Level },
    { Kind::knob, "Knob_Small_Center_png", 128, 626, 742, 64, 64, h2Pan },
    { Kind::knob, "Knob_Small_Center_png", 128, 749, 742, 64, 64, h3Pos },
    { Kind::knob, "Knob_Small_Center_png", 128, 847, 742, 64, 64, h3Level },
    { Kind::knob, "Knob_Small_Center_png", 128, 945, 742, 64, 64, h3Pan },
    { Kind::knob, "Knob_Small_Right_png", 128, 1066, 742, 64, 64, tapeBass },
    { Kind::knob, "Knob_Small_Right_png", 128, 1168, 742, 64, 64, tapeTreble },
    { Kind::meter, "LED_Peak_png", 12, 976, 356, 90, 90, peakLampMeter },
    { Kind::meter, "VU_Needle_png", 128, 999, 203, 184, 111, vuNeedleMeter },
};

// The strip across the top of the photograph that shows the About panel.
const juce::Rectangle<int> aboutStrip { 48, 48, 1185, 85 };
} // namespace

KT650Editor::KT650Editor (KT650Processor& p)
    : BaseEditor (p)
{
    addControls();

    aboutButton.setBounds (aboutStrip);
    about.getVersionLabel().setTopLeftPosition (baseWidth - 140, 15);

    menu.applySavedSettings();

    backgroundOn = loadImage (PluginBinaryData::Background_png, PluginBinaryData::Background_pngSize);
    backgroundOff = loadImage (PluginBinaryData::BackgroundOff_png, PluginBinaryData::BackgroundOff_pngSize);
    backgroundImage.setImage (backgroundOn);

    // The photograph follows Power however it changes: panel, automation or program.
    auto* powerParameter = processor.parameters.getParameter (processor.parameterIds[(size_t) KT650::power]);
    jassert (powerParameter != nullptr);
    auto* powerAttachment = parameterAttachments.add (
        new juce::ParameterAttachment (*powerParameter, [this] (float value) { showPowerState (value); }));
    powerAttachment->sendInitialUpdate();
}

KT650Editor::~KT650Editor()
{
    // The Power binding shows these images, so it goes before them.
    parameterAttachments.clear();
    tapButton.reset();
    tapAttachment.reset();
}

void KT650Editor::addControls()
{
    for (const auto& control : panelControls)
    {
        const juce::Rectangle<int> bounds { control.x, control.y, control.width, control.height };

        switch (control.kind)
        {
            case Kind::knob:
                addKnob (new Knob (control.filmStrip, control.numFrames, bounds), control.target);
                break;
            case Kind::toggle:
            case Kind::invertedToggle:
            {
                auto* toggle = new Toggle (control.filmStrip, bounds);
                toggle->inverted = control.kind == Kind::invertedToggle;
                addToggle (toggle, control.target);
                break;
            }
            case Kind::tapButton:
                createTapButton (bounds);
                break;
            case Kind::meter:
                addMeter (new ImageMeter (control.filmStrip, control.numFrames, bounds), control.target);
                break;
        }
    }
}

// A momentary contact: "Tap Tempo" is 1 while the button is held down with the pointer
// over it and 0 otherwise, each change sent to the host as one complete gesture.
void KT650Editor::createTapButton (juce::Rectangle<int> bounds)
{
    auto* tapParameter = processor.parameters.getParameter (processor.parameterIds[(size_t) KT650::tapTempo]);
    jassert (tapParameter != nullptr);
    tapAttachment = std::make_unique<juce::ParameterAttachment> (*tapParameter, nullptr);

    tapButton = std::make_unique<ImageButton> (loadProductImage ("Switch_Tap_png"), 2, bounds);
    tapButton->onStateChange = [this]
    {
        tapAttachment->setValueAsCompleteGesture (tapButton->getState() == juce::Button::buttonDown ? 1.0f : 0.0f);
    };

    content.addAndMakeVisible (*tapButton);
}

void KT650Editor::showPowerState (float power)
{
    const auto& wanted = approximatelyEqual (power, 1.0f) ? backgroundOn : backgroundOff;

    if (backgroundImage.getImage() != wanted)
        backgroundImage.setImage (wanted);
}
} // namespace OVL
