/*
 * Works out how large the editor should be drawn and how large it may be on Linux, where JUCE
 * gives neither. readDesktopFacts opens its own connection to the X server through Xlib, loaded at
 * run time, and gathers the XSETTINGS block, the X resource text and the work area. statedScale
 * then picks one scale from those by precedence, and editorScale combines it with the GUI size,
 * the host's and JUCE's scales and the limit from scaleToFit. publishBaseSize and
 * embeddingWindowSize reach the embedding host's X window through the same connection helper.
 */
#include "framework/gui/DesktopScale.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <dlfcn.h>
#endif

#include <cmath>

namespace OVL::DesktopScale
{
namespace
{
// Resource and XSETTINGS DPI values are divided by this, so 96 dpi gives 1x and 192 dpi gives 2x.
constexpr double referenceDpi = 96.0;
// XSETTINGS Xft/DPI holds dots per inch times this unit, so 196608 / 1024 / 96 gives 2x.
constexpr double xsettingsDpiUnit = 1024.0;

// Scales outside this range are a misconfiguration, not a desktop's wish.
constexpr double smallestScale = 0.5;
constexpr double largestScale = 4.0;

// Room kept free around the editor for a window's borders and title bar and for a
// host's own strip of buttons above it.
constexpr int frameWidthAllowance = 16;
constexpr int frameHeightAllowance = 64;

// Turns a non-finite or out-of-range scale, such as a zero from a setting, into no scale at all,
// so each caller falls through to its next source.
std::optional<double> sensibleScale (double scale)
{
    if (std::isfinite (scale) && scale >= smallestScale && scale <= largestScale)
        return scale;

    return {};
}

// Fewer than ten characters keeps getIntValue well inside int range; with fractions allowed a
// value such as "1.5" passes too. Empty or signed text never passes.
bool isUnsignedNumber (const juce::String& text, bool allowFraction)
{
    return text.isNotEmpty() && text.containsOnly (allowFraction ? "0123456789." : "0123456789") && text.length() < 10;
}

// Reads the fields of an XSETTINGS block in the byte order the block declares, never
// past its end.
class XSettingsReader
{
public:
    // The first byte of a block names its byte order: 1 means most significant byte first,
    // anything else (or an empty block) least significant first.
    XSettingsReader (const juce::uint8* d, size_t n) : data (d), size (n), bigEndian (n > 0 && d[0] == 1) {}

    bool skip (size_t count)
    {
        // Compared against the room left rather than position plus count, so a huge count cannot
        // wrap around; position never passes size.
        if (count > size - position)
            return false;

        position += count;
        return true;
    }

    std::optional<juce::uint32> number (size_t bytes)
    {
        if (bytes > size - position)
            return {};

        juce::uint32 value = 0;

        // Builds the value from the most significant byte down: big-endian reads the bytes in
        // order, little-endian from the last one back, so bytes 0x01 0x02 give 0x0102 or 0x0201.
        for (size_t i = 0; i < bytes; ++i)
        {
            const auto byte = (juce::uint32) data[position + (bigEndian ? i : bytes - 1 - i)];
            value = (value << 8) | byte;
        }

        position += bytes;
        return value;
    }

    std::optional<juce::String> text (size_t length)
    {
        if (length > size - position)
            return {};

        const juce::String result (juce::CharPointer_UTF8 ((const char*) data + position), length);
        position += length;
        return result;
    }

    // Bytes that bring a field up to the next multiple of four: a 5-byte name is followed by 3, an
    // 8-byte name by none.
    static size_t padding (size_t length) { return (4 - length % 4) % 4; }

private:
    const juce::uint8* data;
    size_t size;
    size_t position = 0;
    bool bigEndian;
};

#if JUCE_LINUX || JUCE_BSD
// Installed only while withDisplay runs its callback; returning normally lets Xlib carry on
// instead of ending the process.
int ignoreXError (::Display*, XErrorEvent*)
{
    return 0;
}

// The few Xlib calls needed, loaded at run time as JUCE loads its own, so the plug-in
// never fails to load on a machine without X.
struct Xlib
{
    Xlib()
    {
        // When libX11 cannot be opened every pointer stays null, isComplete fails and withDisplay
        // does nothing.
        if (library.open ("libX11.so.6"))
        {
            openDisplay = (decltype (openDisplay)) library.getFunction ("XOpenDisplay");
            closeDisplay = (decltype (closeDisplay)) library.getFunction ("XCloseDisplay");
            internAtom = (decltype (internAtom)) library.getFunction ("XInternAtom");
            getSelectionOwner = (decltype (getSelectionOwner)) library.getFunction ("XGetSelectionOwner");
            getWindowProperty = (decltype (getWindowProperty)) library.getFunction ("XGetWindowProperty");
            freeData = (decltype (freeData)) library.getFunction ("XFree");
            resourceManagerString = (decltype (resourceManagerString)) library.getFunction ("XResourceManagerString");
            defaultScreen = (decltype (defaultScreen)) library.getFunction ("XDefaultScreen");
            rootWindow = (decltype (rootWindow)) library.getFunction ("XRootWindow");
            setErrorHandler = (decltype (setErrorHandler)) library.getFunction ("XSetErrorHandler");
            sync = (decltype (sync)) library.getFunction ("XSync");
            setNormalHints = (decltype (setNormalHints)) library.getFunction ("XSetWMNormalHints");
            queryTree = (decltype (queryTree)) library.getFunction ("XQueryTree");
            getGeometry = (decltype (getGeometry)) library.getFunction ("XGetGeometry");
        }
    }

    // One missing symbol disables every X query, not only the one that needs it.
    bool isComplete() const
    {
        return openDisplay && closeDisplay && internAtom && getSelectionOwner && getWindowProperty && freeData
            && resourceManagerString && defaultScreen && rootWindow && setErrorHandler && sync && setNormalHints
            && queryTree && getGeometry;
    }

    // Runs `use` with a connection of our own to the X server, X errors ignored (a
    // window asked about may vanish meanwhile; Xlib's default handler would end the
    // whole host for that).
    template <typename Use>
    void withDisplay (Use&& use) const
    {
        // Without DISPLAY there is no X server to reach, so no connection is tried.
        if (! isComplete() || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return;

        // A null name connects to the server DISPLAY names; a failed connection leaves `use`
        // uncalled.
        if (auto* display = openDisplay (nullptr))
        {
            const auto previousHandler = setErrorHandler (ignoreXError);
            use (display);
            // XSync waits until the server has answered every request `use` sent, so their errors
            // arrive while ignoreXError is still installed rather than after the previous handler
            // is back.
            sync (display, 0);
            setErrorHandler (previousHandler);
            closeDisplay (display);
        }
    }

    static const Xlib& get()
    {
        // Built once on first use, thread-safely as a function-local static, and kept with its
        // library open for the rest of the process.
        static const Xlib x;
        return x;
    }

    // A property of 8-bit items as bytes, or of 32-bit items as numbers (Xlib hands
    // those out as longs); empty when missing.
    juce::MemoryBlock bytesProperty (::Display* display, ::Window window, const char* name) const
    {
        juce::MemoryBlock result;
        readProperty (display, window, name, 8, [&] (unsigned char* items, unsigned long count)
        {
            result.append (items, count);
        });
        return result;
    }

    std::vector<long> numbersProperty (::Display* display, ::Window window, const char* name) const
    {
        std::vector<long> result;
        readProperty (display, window, name, 32, [&] (unsigned char* items, unsigned long count)
        {
            const auto* numbers = reinterpret_cast<const long*> (items);
            result.assign (numbers, numbers + count);
        });
        return result;
    }

    juce::DynamicLibrary library;
    ::Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (::Display*) = nullptr;
    ::Atom (*internAtom) (::Display*, const char*, int) = nullptr;
    ::Window (*getSelectionOwner) (::Display*, ::Atom) = nullptr;
    int (*getWindowProperty) (::Display*, ::Window, ::Atom, long, long, int, ::Atom,
                              ::Atom*, int*, unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*freeData) (void*) = nullptr;
    char* (*resourceManagerString) (::Display*) = nullptr;
    int (*defaultScreen) (::Display*) = nullptr;
    ::Window (*rootWindow) (::Display*, int) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    int (*sync) (::Display*, int) = nullptr;
    void (*setNormalHints) (::Display*, ::Window, XSizeHints*) = nullptr;
    int (*queryTree) (::Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned int*) = nullptr;
    int (*getGeometry) (::Display*, ::Drawable, ::Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*, unsigned int*) = nullptr;

private:
    template <typename Consume>
    void readProperty (::Display* display, ::Window window, const char* name, int wantedFormat, Consume&& consume) const
    {
        // XGetWindowProperty counts its length in 32-bit units, so this asks for at most 64 kB;
        // anything past that stays unread, since the remaining count is not used.
        constexpr long maximumLongs = 16384; // 64 kB: far more than any of these needs

        ::Atom actualType = 0;
        int actualFormat = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* items = nullptr;
        const auto property = internAtom (display, name, 0);

        // No window, an atom of 0 or a failed request all leave the consumer uncalled and the
        // caller's result empty.
        if (window == 0 || property == 0
            || getWindowProperty (display, window, property, 0, maximumLongs, 0, AnyPropertyType,
                                  &actualType, &actualFormat, &count, &remaining, &items) != 0)
            return;

        // A property of another format is dropped, but its data is still freed below.
        if (items != nullptr && actualFormat == wantedFormat)
            consume (items, count);

        if (items != nullptr)
            freeData (items);
    }
};

// The window of the current virtual desktop's work area, from the window manager.
std::optional<juce::Rectangle<int>> workAreaOf (const Xlib& x, ::Display* display, ::Window root)
{
    // _NET_WORKAREA holds x, y, width and height for each virtual desktop in turn.
    const auto areas = x.numbersProperty (display, root, "_NET_WORKAREA");
    const auto current = x.numbersProperty (display, root, "_NET_CURRENT_DESKTOP");
    // No current desktop stated means the first; a negative index is taken as 0.
    const auto desktop = current.empty() ? 0 : (size_t) juce::jmax (0L, current[0]);

    // Desktop 1, for example, needs at least 8 numbers, its rectangle being numbers 4 to 7.
    if (areas.size() < 4 * (desktop + 1))
        return {};

    const auto* area = areas.data() + 4 * desktop;
    const juce::Rectangle<int> result ((int) area[0], (int) area[1], (int) area[2], (int) area[3]);
    // A zero-width or zero-height area counts as none.
    return result.isEmpty() ? std::nullopt : std::optional (result);
}
#endif
} // namespace

DesktopFacts readDesktopFacts()
{
    // Read even when no X connection is made; statedScale gives it precedence over everything the
    // X server states.
    const auto gdkScale = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {});
    std::map<juce::String, int> xsettings;
    juce::String resources;
    DesktopFacts facts;

   #if JUCE_LINUX || JUCE_BSD
    const auto& x = Xlib::get();
    x.withDisplay ([&] (::Display* display)
    {
        const auto screen = x.defaultScreen (display);
        // The XSETTINGS manager owns a selection named after the screen number, such as
        // _XSETTINGS_S0, and keeps the block on the owner's window.
        const auto selection = "_XSETTINGS_S" + juce::String (screen);
        const auto owner = x.getSelectionOwner (display, x.internAtom (display, selection.toRawUTF8(), 0));
        // With no XSETTINGS manager the owner is 0, readProperty returns at once and the empty
        // block gives no settings.
        const auto block = x.bytesProperty (display, owner, "_XSETTINGS_SETTINGS");
        xsettings = parseXSettingsIntegers (block.getData(), block.getSize());

        // Null when the server holds no resource text; resources then stays empty and resourceDpi
        // finds nothing.
        if (const auto* text = x.resourceManagerString (display))
            resources = juce::String::fromUTF8 (text);

        facts.workArea = workAreaOf (x, display, x.rootWindow (display, screen));
    });
   #endif

    facts.statedScale = statedScale (gdkScale, xsettings, resources);
    return facts;
}

std::optional<double> hostToolkitScale()
{
   #if JUCE_LINUX || JUCE_BSD
    // Looked up in what the host has loaded; GTK 2 has no monitor scale, and a host
    // without GTK has none of these.
    using GetDefaultDisplay = void* (*) ();
    using GetMonitor = void* (*) (void*, int);
    using GetScaleFactor = int (*) (void*);

    // RTLD_DEFAULT searches the objects already loaded into the process, so these resolve only
    // when the host itself brought in GTK 3; the plug-in never loads GTK.
    const auto getDefaultDisplay = (GetDefaultDisplay) dlsym (RTLD_DEFAULT, "gdk_display_get_default");
    const auto getMonitor = (GetMonitor) dlsym (RTLD_DEFAULT, "gdk_display_get_monitor");
    const auto getScaleFactor = (GetScaleFactor) dlsym (RTLD_DEFAULT, "gdk_monitor_get_scale_factor");

    if (getDefaultDisplay == nullptr || getMonitor == nullptr || getScaleFactor == nullptr)
        return {};

    // Only the first monitor is asked; an integer factor such as 2 becomes 2.0, while 0 or
    // anything above 4 gives none.
    if (auto* display = getDefaultDisplay())
        if (auto* monitor = getMonitor (display, 0))
            return sensibleScale (getScaleFactor (monitor));
   #endif

    return {};
}

void publishBaseSize ([[maybe_unused]] void* nativeWindow, [[maybe_unused]] juce::Point<int> size)
{
   #if JUCE_LINUX || JUCE_BSD
    // The native handle is the X window id carried in a pointer.
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;

    if (window == 0)
        return;

    Xlib::get().withDisplay ([&] (::Display* display)
    {
        // In place of JUCE's own hints, which matter only to window managers, and an
        // embedded window has none.
        XSizeHints hints {};
        // XSetWMNormalHints replaces the whole hints property, so only these two hints remain on
        // the window.
        hints.flags = PBaseSize | PMaxSize;
        hints.base_width = hints.max_width = size.x;
        hints.base_height = hints.max_height = size.y;
        Xlib::get().setNormalHints (display, window, &hints);
    });
   #endif
}

std::optional<juce::Point<int>> embeddingWindowSize ([[maybe_unused]] void* nativeWindow)
{
    std::optional<juce::Point<int>> size;

   #if JUCE_LINUX || JUCE_BSD
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;

    if (window == 0)
        return size;

    const auto& x = Xlib::get();
    x.withDisplay ([&] (::Display* display)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int childCount = 0;

        // XQueryTree returns 0 on failure, for instance when the window is already gone; its child
        // list is not needed and is freed at once.
        if (x.queryTree (display, window, &root, &parent, &children, &childCount) == 0)
            return;

        if (children != nullptr)
            x.freeData (children);

        int left = 0, top = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;

        // A window whose parent is the root is top-level and has no host window around it; a
        // nonzero return from XGetGeometry marks success.
        if (parent != 0 && parent != root
            && x.getGeometry (display, parent, &root, &left, &top, &width, &height, &border, &depth) != 0)
            size = juce::Point<int> ((int) width, (int) height);
    });
   #endif

    return size;
}

std::map<juce::String, int> parseXSettingsIntegers (const void* data, size_t size)
{
    std::map<juce::String, int> settings;

    if (data == nullptr)
        return settings;

    enum SettingType { integerSetting = 0, stringSetting = 1, colourSetting = 2 };

    XSettingsReader in (static_cast<const juce::uint8*> (data), size);
    // Header: the byte-order byte and three bytes of padding, then the serial, then the number of
    // settings.
    const auto headerRead = in.skip (4) && in.skip (4); // byte order and padding, serial
    const auto count = in.number (4);

    if (! headerRead || ! count)
        return settings;

    // Each setting takes at least eight bytes, so a false count ends with the data.
    for (juce::uint32 i = 0; i < *count; ++i)
    {
        const auto type = in.number (1);
        // Each setting starts with its type byte, one unused byte and a 2-byte name length; a
        // missing field leaves the later ones empty and ends the loop.
        const auto nameLength = in.skip (1) ? in.number (2) : std::nullopt;
        const auto name = nameLength ? in.text (*nameLength) : std::nullopt;

        // After the padded name comes the 4-byte serial of the setting's last change, which is not
        // kept.
        if (! type || ! name || ! in.skip (XSettingsReader::padding (*nameLength)) || ! in.skip (4))
            break;

        if (*type == integerSetting)
        {
            const auto value = in.number (4);

            if (! value)
                break;

            // The 32 bits are taken as signed, so 0xFFFFFFFF becomes -1; a name seen twice keeps
            // its last value.
            settings[*name] = (int) (juce::int32) *value;
        }
        else if (*type == stringSetting)
        {
            const auto length = in.number (4);

            // A string's 4-byte length, its bytes and their padding are all stepped over.
            if (! length || ! in.skip (*length) || ! in.skip (XSettingsReader::padding (*length)))
                break;
        }
        else if (*type != colourSetting || ! in.skip (8))
        {
            // A colour is four 2-byte channels, skipped whole; an unknown type cannot be stepped
            // over, so reading stops with the settings read so far.
            break;
        }
    }

    return settings;
}

std::optional<double> resourceDpi (const juce::String& resources)
{
    // Scanned line by line; the first line whose value parses wins and later lines are not looked
    // at.
    for (const auto& line : juce::StringArray::fromLines (resources))
    {
        const auto trimmed = line.trim();

        if (! trimmed.startsWith ("Xft.dpi"))
            continue;

        // 7 is the length of "Xft.dpi"; what follows, spaces aside, must start with a colon, so a
        // longer name such as "Xft.dpiX" is passed over.
        const auto rest = trimmed.substring (7).trimStart();

        if (! rest.startsWithChar (':'))
            continue;

        // "Xft.dpi:  144" gives 144 here, which statedScale turns into 1.5x.
        const auto value = rest.substring (1).trim();

        if (isUnsignedNumber (value, true))
            return value.getDoubleValue();
    }

    return {};
}

std::optional<double> statedScale (const juce::String& gdkScaleVariable,
                                   const std::map<juce::String, int>& xsettings,
                                   const juce::String& resources)
{
    // A setting counts only when present and above zero, so a zero or negative value falls through
    // to the next source.
    const auto setting = [&xsettings] (const char* name) -> std::optional<int>
    {
        const auto found = xsettings.find (name);
        return found != xsettings.end() && found->second > 0 ? std::optional (found->second) : std::nullopt;
    };

    const auto gdkScale = gdkScaleVariable.trim();

    // GDK_SCALE must be a whole number: "2" gives 2x, while "1.5" or "-1" is passed over.
    if (isUnsignedNumber (gdkScale, false))
        if (const auto scale = sensibleScale (gdkScale.getIntValue()))
            return scale;

    if (const auto factor = setting ("Gdk/WindowScalingFactor"))
        if (const auto scale = sensibleScale (*factor))
            return scale;

    // An Xft/DPI below 48 dpi or above 384 dpi is outside the sensible range and falls through to
    // the resource text.
    if (const auto dpi = setting ("Xft/DPI"))
        if (const auto scale = sensibleScale (*dpi / xsettingsDpiUnit / referenceDpi))
            return scale;

    if (const auto dpi = resourceDpi (resources))
        if (const auto scale = sensibleScale (*dpi / referenceDpi))
            return scale;

    return {};
}

double scaleToFit (double wanted, juce::Point<int> logicalSize, juce::Rectangle<int> area)
{
    // Room for the editor is the area less the frame allowances: a 1920x1080 area leaves
    // 1904x1016.
    const auto roomWidth = area.getWidth() - frameWidthAllowance;
    const auto roomHeight = area.getHeight() - frameHeightAllowance;

    // With no size or no room to measure against, the wanted scale is returned unlimited.
    if (logicalSize.x <= 0 || logicalSize.y <= 0 || roomWidth <= 0 || roomHeight <= 0)
        return wanted;

    // The tighter of the two ratios: an 800x600 editor in 1904x1016 fits at min(2.38, 1.69), so a
    // wanted 2x becomes about 1.69x.
    const auto fitting = juce::jmin (roomWidth / (double) logicalSize.x, roomHeight / (double) logicalSize.y);

    // Below half size the panel is no longer usable, and a screen that small is not real.
    return juce::jmin (wanted, juce::jmax (fitting, smallestScale));
}

double editorScale (const EditorScaleInputs& in)
{
    // A host scale other than 1 means the host already enlarges the editor, so the desktop's
    // stated scale is not applied again.
    const auto hostScales = ! juce::approximatelyEqual (in.hostScale, 1.0);
    // A stated scale is divided by what JUCE already applies on the display: a 2x desktop gives 2
    // with displayScale 1 and 1 with displayScale 2. Otherwise the content is drawn at 1 /
    // globalScale.
    const auto desktop = in.desktopScale.has_value() && ! hostScales ? *in.desktopScale / in.displayScale : 1.0 / in.globalScale;
    // GUI size 1.5 on a 2x desktop with displayScale 1 wants 3.
    const auto wanted = in.guiSize * desktop;

    if (! in.usableArea.has_value())
        return wanted;

    // The limit is measured on the editor as the host shows it, the logical size times the host's
    // scale, rounded to whole units.
    const auto extent = (in.logicalSize.toDouble() * in.hostScale).roundToInt();
    return scaleToFit (wanted, extent, *in.usableArea);
}
} // namespace OVL::DesktopScale
