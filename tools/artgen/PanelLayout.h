#pragma once

// Where every control of the KT-650 editor sits, in the editor's logical pixels
// (the art itself is drawn at twice that size). The editor places its controls at
// exactly these rectangles, so the printed scales and legends follow this table.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace artgen
{
/** Every picture is stored at twice the size the editor shows it. */
constexpr float artScale = 2.0f;

constexpr int panelWidth = 1280;   // logical
constexpr int panelHeight = 854;   // Background.png is 2560 x 1709: 854.5 logical
constexpr int barHeight = 29;      // the editor's own bottom bar, below the panel

/** The scale printed around a knob. */
enum class Scale
{
    zeroToTen, // numbers 0 ... 10
    plusMinus, // "-" at the start, "0" at the top, "+" at the end
    leftRight, // "L", "C", "R"
    ticks,     // marks only
    modes      // the mode selector's twelve position legends
};

struct KnobPlace
{
    const char* strip;     // film strip file name
    juce::Point<int> centre;
    int size;              // shown width and height
    int numFrames;
    const char* legend;
    Scale scale;
};

inline constexpr std::array<KnobPlace, 26> knobPlaces { {
    { "Knob_Big_Left.png",     { 131, 401 }, 96, 128, "INPUT",         Scale::zeroToTen },
    { "Knob_Big_Right.png",    { 1145, 401 }, 96, 128, "OUTPUT",       Scale::zeroToTen },
    { "Knob_Big_Center.png",   { 581, 401 }, 96, 128, "INTENSITY",     Scale::zeroToTen },
    { "Knob_Big_Center.png",   { 722, 401 }, 96, 128, "REPEAT RATE",   Scale::zeroToTen },
    { "Knob_Big_Center.png",   { 866, 401 }, 96, 128, "ECHO VOLUME",   Scale::zeroToTen },
    { "Knob_Big_Center.png",   { 581, 224 }, 96, 128, "BASS",          Scale::plusMinus },
    { "Knob_Big_Center.png",   { 722, 224 }, 96, 128, "TREBLE",        Scale::plusMinus },
    { "Knob_Big_Center.png",   { 866, 224 }, 96, 128, "REVERB VOLUME", Scale::zeroToTen },
    { "Knob_Small_Center.png", { 430, 594 }, 64, 128, "DRY LEVEL",     Scale::ticks },
    { "Knob_Small_Center.png", { 533, 594 }, 64, 128, "FLOOR",         Scale::ticks },
    { "Knob_Small_Center.png", { 636, 594 }, 64, 128, "DROPOUTS",      Scale::ticks },
    { "Knob_Small_Center.png", { 738, 594 }, 64, 128, "HEADROOM",      Scale::ticks },
    { "Knob_Small_Center.png", { 842, 594 }, 64, 128, "WOW & FLUTTER", Scale::ticks },
    { "Knob_Small_Center.png", { 945, 594 }, 64, 128, "MOTOR",         Scale::ticks },
    { "Knob_Small_Left.png",   { 112, 742 }, 64, 128, "POS",           Scale::ticks },
    { "Knob_Small_Left.png",   { 210, 742 }, 64, 128, "LEVEL",         Scale::ticks },
    { "Knob_Small_Left.png",   { 308, 742 }, 64, 128, "PAN",           Scale::leftRight },
    { "Knob_Small_Center.png", { 430, 742 }, 64, 128, "POS",           Scale::ticks },
    { "Knob_Small_Center.png", { 528, 742 }, 64, 128, "LEVEL",         Scale::ticks },
    { "Knob_Small_Center.png", { 626, 742 }, 64, 128, "PAN",           Scale::leftRight },
    { "Knob_Small_Center.png", { 749, 742 }, 64, 128, "POS",           Scale::ticks },
    { "Knob_Small_Center.png", { 847, 742 }, 64, 128, "LEVEL",         Scale::ticks },
    { "Knob_Small_Center.png", { 945, 742 }, 64, 128, "PAN",           Scale::leftRight },
    { "Knob_Small_Right.png",  { 1066, 742 }, 64, 128, "TAPE BASS",    Scale::ticks },
    { "Knob_Small_Right.png",  { 1168, 742 }, 64, 128, "TAPE TREBLE",  Scale::ticks },
    { "Knob_Mode.png",         { 345, 333 }, 128, 12, "MODE SELECTOR", Scale::modes },
} };

/** The three playback-head groups of knobs, each titled over its three knobs. */
struct HeadGroup
{
    const char* title;
    int firstKnobX, lastKnobX;
};
inline constexpr std::array<HeadGroup, 3> headGroups { {
    { "HEAD 1", 112, 308 },
    { "HEAD 2", 430, 626 },
    { "HEAD 3", 749, 945 },
} };
constexpr int headRowY = 742;

/** Two-state switches, placed by their top-left corner. */
enum class SwitchKind { lamp, toggle, slide, push };

struct SwitchPlace
{
    const char* strip;
    juce::Rectangle<int> bounds;
    SwitchKind kind;
    const char* legend;
    const char* upperState; // printed above a toggle (lever up) or left of a slide switch
    const char* lowerState; // printed below a toggle (lever down) or right of a slide switch
};

inline const std::array<SwitchPlace, 7> switchPlaces { {
    { "LED_Power.png",        { 86, 133, 90, 90 },  SwitchKind::lamp,   "POWER",    "", "" },
    { "Switch_DryPreamp.png", { 108, 278, 45, 20 }, SwitchKind::slide,  "DRY PATH", "PREAMP", "CLEAN" },
    { "Switch_Tap.png",       { 283, 569, 51, 50 }, SwitchKind::push,   "TAP",      "", "" },
    { "Switch_Left.png",      { 72, 569, 72, 50 },  SwitchKind::toggle, "SEND",     "NORMAL", "ECHO" },
    { "Switch_Left.png",      { 170, 569, 72, 50 }, SwitchKind::toggle, "SYNC",     "OFF", "ON" },
    { "Switch_Right.png",     { 1134, 569, 72, 50 }, SwitchKind::toggle, "POWER",   "OFF", "ON" },
    { "Switch_Right.png",     { 1032, 569, 72, 50 }, SwitchKind::toggle, "DRY MUTE", "OFF", "ON" },
} };

/** The VU meter's needle window and the peak lamp. */
inline const juce::Rectangle<int> vuNeedleBounds { 999, 203, 184, 111 };
inline const juce::Rectangle<int> peakLampBounds { 976, 356, 90, 90 };

/** The strip at the top of the panel that opens the About panel. */
inline const juce::Rectangle<int> nameplateBounds { 48, 50, 1185, 78 };

} // namespace artgen
