#pragma once

#include "framework/gui/BaseEditor.h"

#include <memory>

namespace OVL
{
class KT650Processor;

// The KT-650 panel: the photograph of the unit with its knobs, switches, tap button,
// VU needle and peak lamp laid exactly over their photographed counterparts. The
// photograph switches to its powered-off version while Power is off.
class KT650Editor : public BaseEditor
{
public:
    explicit KT650Editor (KT650Processor& processor);
    ~KT650Editor() override;

    ImageButton& getTapButton() { return *tapButton; }
    const juce::Image& getShownBackground() const { return backgroundImage.getImage(); }

private:
    void addControls();
    void createTapButton (juce::Rectangle<int> bounds);
    void showPowerState (float power);

    // Writes "Tap Tempo" only; the button shows its own pressed state.
    std::unique_ptr<juce::ParameterAttachment> tapAttachment;
    std::unique_ptr<ImageButton> tapButton;
    juce::Image backgroundOn;
    juce::Image backgroundOff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KT650Editor)
};
} // namespace OVL
