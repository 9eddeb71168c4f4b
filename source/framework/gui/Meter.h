#pragma once

#include "framework/gui/FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace OVL
{
// A passive display of one engine value in 0..1. The editor's timer hands it the
// value; the meter repaints only when the value really changed.
class Meter : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    // Limits v to 0..1 (a value that is not a number shows as 0) and repaints unless
    // it is approximately the value already shown.
    virtual void setValue (double v);
    double getValue() const { return value; }

    // Optional label that shows the value as text, formatted by `formatter` or as a
    // plain decimal number. The label is not owned.
    void attachValueLabel (juce::Label* label, std::function<juce::String (double)> formatter = {});

    void paint (juce::Graphics&) override = 0;

private:
    std::function<juce::String (double)> textFormatter;
    juce::Label* valueLabel = nullptr;
    double value = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

// A meter drawn from a film strip: frame 0 at silence, the last frame at full scale.
class ImageMeter : public Meter
{
public:
    // bounds: top-left corner and size in the parent.
    ImageMeter (const juce::String& resourceName, int numFrames, juce::Rectangle<int> bounds);
    ~ImageMeter() override;

    void paint (juce::Graphics&) override;

    // Truncated, never rounded: a needle below 1/127 of full scale rests on frame 0.
    static int frameForValue (int numFrames, double value, bool inverted);
    int getFrameIndex() const { return frameForValue (filmStrip.numFrames, getValue(), inverted); }

    bool inverted = false;
    const FilmStrip filmStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageMeter)
};

// An on/off lamp: lit while the engine's value reaches full scale.
class ClipLamp : public juce::Component
{
public:
    ClipLamp() = default;

    bool isLit() const { return lit; }
    void setLit (bool shouldBeLit);

    void paint (juce::Graphics&) override;

private:
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipLamp)
};
} // namespace OVL
