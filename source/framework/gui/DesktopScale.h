#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

namespace OVL
{
// What the desktop says about how large the editor may be and how large it should be
// drawn. JUCE draws a plug-in on Linux at 1x whatever the desktop's scale, and it takes
// the whole screen for usable there; these fill the gaps from the X server.
namespace DesktopScale
{
// What the desktop states, read in one go.
struct DesktopFacts
{
    // The scale the desktop asks applications to draw at, if it states one.
    std::optional<double> statedScale;

    // The screen area not taken by panels and docks (_NET_WORKAREA), in physical pixels.
    std::optional<juce::Rectangle<int>> workArea;
};

// Linux: the environment and the X server. Elsewhere the system scales windows itself
// and knows its own work area, so nothing is stated.
DesktopFacts readDesktopFacts();

// The scale of the GTK 3 toolkit in this process, when a host built on it has loaded the
// plug-in. Such a host takes the sizes an LV2 editor asks for in its own logical pixels
// and multiplies them by this.
std::optional<double> hostToolkitScale();

// Publishes `size` as the base and largest size of an embedded X window, in the
// embedding host's units. Hosts built on suil read an editor's wanted size from there
// (else they keep to the window's first size for good and never shrink it again), and
// centre a window that is smaller than their own rather than stretch it.
void publishBaseSize (void* nativeWindow, juce::Point<int> size);

// The size of the host's window an embedded X window sits in, in physical pixels; none
// for a top-level window or without X.
std::optional<juce::Point<int>> embeddingWindowSize (void* nativeWindow);

// The integer settings of an XSETTINGS block (the _XSETTINGS_SETTINGS property), by
// name. Strings and colours are skipped; a truncated or malformed block gives the
// settings read up to the fault.
std::map<juce::String, int> parseXSettingsIntegers (const void* data, size_t size);

// The "Xft.dpi" value of X resource text (the RESOURCE_MANAGER property), if present.
std::optional<double> resourceDpi (const juce::String& resources);

// The scale a desktop states, by precedence: the GDK_SCALE variable, XSETTINGS
// "Gdk/WindowScalingFactor", XSETTINGS "Xft/DPI", then the X resource "Xft.dpi"
// (96 dpi is 1x). Values that make no sense are taken as not stated.
std::optional<double> statedScale (const juce::String& gdkScaleVariable,
                                   const std::map<juce::String, int>& xsettings,
                                   const juce::String& resources);

// The largest scale up to `wanted` at which `logicalSize` fits inside `area`, leaving
// room for a window's title bar and a host's own strip of buttons.
double scaleToFit (double wanted, juce::Point<int> logicalSize, juce::Rectangle<int> area);

// What decides how large an editor is drawn.
struct EditorScaleInputs
{
    double guiSize = 1.0;                   // the user's GUI size setting
    double hostScale = 1.0;                 // the scale the host applies to the editor itself
    std::optional<double> desktopScale;     // what the desktop states
    double displayScale = 1.0;              // physical pixels per window unit, as JUCE applies them
    double globalScale = 1.0;               // JUCE's global scale, a part of displayScale
    std::optional<juce::Rectangle<int>> usableArea; // of the display, in window units
    juce::Point<int> logicalSize;           // the editor at 1x
};

// The scale to give the editor's content: the GUI size times the desktop's stated scale
// in physical pixels, less what JUCE applies on the display already; where the desktop
// states nothing, the GUI size on top of what JUCE applies of its own. A host that
// scales the editor itself takes the desktop's place. Limited by the usable area.
double editorScale (const EditorScaleInputs& inputs);
} // namespace DesktopScale
} // namespace OVL
