#pragma once

// Small drawing kit shared by every piece of art: colours, deterministic noise,
// a floating-point canvas for per-pixel shading, text helpers and film strips.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace artgen
{
constexpr float pi = 3.14159265358979f;

inline float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float mix (float a, float b, float t) { return a + (b - a) * t; }
inline float smoothstep (float edge0, float edge1, float x)
{
    const auto t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
/** Anti-aliased coverage of a shape whose signed distance (negative inside) is d pixels. */
inline float coverage (float d) { return clamp01 (0.5f - d); }
inline float degToRad (float degrees) { return degrees * pi / 180.0f; }

struct Rgb
{
    float r = 0, g = 0, b = 0;

    Rgb operator* (float k) const { return { r * k, g * k, b * k }; }
    Rgb operator+ (Rgb o) const { return { r + o.r, g + o.g, b + o.b }; }
    juce::Colour toColour (float alpha = 1.0f) const
    {
        return juce::Colour::fromFloatRGBA (clamp01 (r), clamp01 (g), clamp01 (b), clamp01 (alpha));
    }
};
inline Rgb rgb (int r, int g, int b) { return { r / 255.0f, g / 255.0f, b / 255.0f }; }
inline Rgb mix (Rgb a, Rgb b, float t) { return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t) }; }

/** Unit vector; x right, y down, z towards the viewer. */
struct Vec3
{
    float x = 0, y = 0, z = 1;
    static Vec3 normalised (float x, float y, float z)
    {
        const auto len = std::sqrt (x * x + y * y + z * z);
        return { x / len, y / len, z / len };
    }
    float dot (Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
};

/** The studio light every picture is lit by: high, from the upper left. */
inline Vec3 keyLight() { return Vec3::normalised (-0.45f, -0.75f, 1.1f); }

/** Blinn-Phong specular term of surface normal n for the key light, viewer straight ahead. */
float specular (Vec3 n, float shininess);
/** Diffuse (Lambert) term of surface normal n for the key light. */
inline float diffuse (Vec3 n) { return std::max (0.0f, n.dot (keyLight())); }
/** Polished chrome: a reflection of a bright ceiling over a dark floor, with a sharp horizon. */
Rgb chrome (Vec3 n);

//==============================================================================
// Deterministic noise: the same picture on every run and every machine.

/** Hash of a lattice point and a seed, in [0, 1). */
float latticeNoise (int x, int y, uint32_t seed);
/** Smooth value noise in [0, 1), one lattice cell per unit. */
float valueNoise (float x, float y, uint32_t seed);
/** Sum of octaves of value noise, normalised to [0, 1). */
float fractalNoise (float x, float y, int octaves, uint32_t seed);

//==============================================================================
/** An RGBA canvas of premultiplied floats, for art shaded pixel by pixel. */
class Canvas
{
public:
    Canvas (int width, int height);

    int getWidth() const { return width; }
    int getHeight() const { return height; }

    /** Runs shade(x + 0.5, y + 0.5) for every pixel and composites what it returns. */
    void shade (const std::function<void (float px, float py, Rgb& colour, float& alpha)>& shader);

    juce::Image toImage (juce::Image::PixelFormat format) const;

private:
    struct Pixel { float r = 0, g = 0, b = 0, a = 0; };
    /** Composites colour c with opacity alpha over pixel (x, y). */
    void blend (int x, int y, Rgb c, float alpha);

    int width, height;
    std::vector<Pixel> pixels;
};

//==============================================================================
/** The typefaces the art is lettered with, loaded from files given on the command line. */
struct Typefaces
{
    juce::Typeface::Ptr legend; // semibold humanist sans: control legends
    juce::Typeface::Ptr title;  // black weight: product name
    juce::Typeface::Ptr narrow; // condensed bold: long legends in tight places

    static juce::Typeface::Ptr load (const juce::File& file);
};

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float tracking = 0.0f);
/** The outline of a line of text with its baseline's left end at the origin. */
juce::Path textOutline (const juce::Font& font, const juce::String& text);
/** Height of a capital letter of this font, for centring text optically. */
float capHeight (const juce::Font& font);
/** The outline of a line of text whose capital letters are centred on a point. */
juce::Path centredText (const juce::Font& font, const juce::String& text, juce::Point<float> centre);
/** Fills text centred on a point, as ink printed on a panel. */
void printText (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                juce::Point<float> centre, juce::Colour ink);

/** Soft shadow of a part mounted on the panel, cast away from the key light. */
void castShadow (juce::Graphics& g, const juce::Path& outline, float blur, juce::Point<float> offset, float opacity);

//==============================================================================
/** Stacks frames vertically, frame 0 at the top; each frame is width x frameHeight. */
juce::Image makeFilmStrip (int width, int frameHeight, int numFrames,
                           const std::function<juce::Image (int frame)>& drawFrame);

/** A transparent image drawn with vector graphics. */
juce::Image drawImage (int width, int height, const std::function<void (juce::Graphics&)>& draw);

/** Writes an image as PNG, replacing any existing file. */
bool writePng (const juce::Image& image, const juce::File& file);
juce::MemoryBlock encodePng (const juce::Image& image);

} // namespace artgen
