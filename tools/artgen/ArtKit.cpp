/*
 * Implements the shared kit: lighting terms against the fixed key light, a hash feeding value
 * noise and fractal noise, the premultiplied float Canvas that a shader fills pixel by pixel
 * before it becomes a juce::Image, text outlines centred by cap height, and helpers that stack
 * frames into strips and encode PNG. The noise functions depend only on their arguments, so
 * repeated runs draw identical pictures.
 */
#include "ArtKit.h"

namespace artgen
{
float specular (Vec3 n, float shininess)
{
    const auto l = keyLight();
    // Half vector between the light and the viewer (0, 0, 1): add 1 to the unit light's z and
    // normalise.
    const auto h = Vec3::normalised (l.x, l.y, l.z + 1.0f);
    return std::pow (std::max (0.0f, n.dot (h)), shininess);
}

Rgb chrome (Vec3 n)
{
    // Reflected view ray of a viewer straight ahead; its y says ceiling or floor.
    const auto ry = 2.0f * n.z * n.y;
    // With view vector v = (0, 0, 1), the reflection 2(n·v)n - v has x and y components 2 n.z n.x
    // and 2 n.z n.y; y points down, so negative ry looks up at the ceiling.
    const auto rx = 2.0f * n.z * n.x;
    const auto ceiling = mix (rgb (250, 250, 252), rgb (150, 156, 166), smoothstep (-1.0f, -0.15f, ry));
    const auto floor = mix (rgb (70, 72, 76), rgb (22, 22, 24), smoothstep (0.0f, 0.9f, ry));
    // A flat normal gives ry = 0, where the blend is half way: the average of rgb (150, 156, 166)
    // and rgb (70, 72, 76).
    auto c = mix (ceiling, floor, smoothstep (-0.08f, 0.08f, ry));
    // A soft window on the left of the room.
    const auto window = std::exp (-((rx + 0.5f) * (rx + 0.5f) + (ry + 0.45f) * (ry + 0.45f)) * 9.0f);
    return c + rgb (255, 255, 255) * (0.35f * window);
}

//==============================================================================
float latticeNoise (int x, int y, uint32_t seed)
{
    auto h = static_cast<uint32_t> (x) * 0x8da6b343u ^ static_cast<uint32_t> (y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    h *= 0xc2b2ae35u;
    h ^= h >> 15;
    // The top 24 bits divided by 2^24 give a float in [0, 1).
    return static_cast<float> (h >> 8) / 16777216.0f;
}

float valueNoise (float x, float y, uint32_t seed)
{
    // floor rather than truncation keeps negative inputs in the cell below: x = -0.25 gives ix =
    // -1 and a fraction of 0.75.
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = static_cast<int> (fx), iy = static_cast<int> (fy);
    // Quintic fade 6t^5 - 15t^4 + 10t^3: its first and second derivatives vanish at 0 and 1, so
    // neighbouring cells join without creases.
    auto fade = [] (float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    const auto tx = fade (x - fx), ty = fade (y - fy);
    const auto top = mix (latticeNoise (ix, iy, seed), latticeNoise (ix + 1, iy, seed), tx);
    const auto bottom = mix (latticeNoise (ix, iy + 1, seed), latticeNoise (ix + 1, iy + 1, seed), tx);
    return mix (top, bottom, ty);
}

float fractalNoise (float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, weight = 1, total = 0;
    for (int octave = 0; octave < octaves; ++octave)
    {
        sum += weight * valueNoise (x, y, seed + static_cast<uint32_t> (octave) * 101u);
        total += weight;
        // Frequency rises by 2.03 rather than 2, so lattice lines of successive octaves do not
        // coincide.
        x *= 2.03f;
        y *= 2.03f;
        weight *= 0.5f;
    }
    // Dividing by the summed weights keeps the result in [0, 1): three octaves weigh 1 + 0.5 +
    // 0.25 = 1.75. octaves must be at least 1, or this is 0 / 0.
    return sum / total;
}

//==============================================================================
Canvas::Canvas (int w, int h) : width (w), height (h), pixels (static_cast<size_t> (w * h)) {}

void Canvas::blend (int x, int y, Rgb c, float alpha)
{
    // Pixels outside the canvas and non-positive opacities are ignored, so a shader may return
    // anything for uncovered pixels.
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f)
        return;
    alpha = clamp01 (alpha);
    auto& p = pixels[static_cast<size_t> (y * width + x)];
    const auto keep = 1.0f - alpha;
    // Colour is stored premultiplied, so compositing over is c * alpha + p * (1 - alpha): red at
    // 0.5 on an empty pixel stores r = 0.5, a = 0.5.
    p.r = c.r * alpha + p.r * keep;
    p.g = c.g * alpha + p.g * keep;
    p.b = c.b * alpha + p.b * keep;
    p.a = alpha + p.a * keep;
}

void Canvas::shade (const std::function<void (float, float, Rgb&, float&)>& shader)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            Rgb c;
            // Each pixel starts black and transparent, so a shader that leaves alpha alone adds
            // nothing.
            float alpha = 0;
            shader (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f, c, alpha);
            blend (x, y, c, alpha);
        }
}

juce::Image Canvas::toImage (juce::Image::PixelFormat format) const
{
    juce::Image image (format, width, height, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& p = pixels[static_cast<size_t> (y * width + x)];
            // RGB output drops transparency: every pixel is written opaque with its
            // unpremultiplied colour.
            const auto a = format == juce::Image::RGB ? 1.0f : p.a;
            // Uncovered pixels have a = 0 and come out black instead of dividing by zero; the red
            // example above unpremultiplies back to r = 1 at alpha 0.5.
            const auto unpremultiply = p.a > 0.0f ? 1.0f / p.a : 0.0f;
            data.setPixelColour (x, y, Rgb { p.r * unpremultiply, p.g * unpremultiply, p.b * unpremultiply }.toColour (a));
        }
    return image;
}

//==============================================================================
juce::Typeface::Ptr Typefaces::load (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float tracking)
{
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (tracking);
}

juce::Path textOutline (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline;
}

float capHeight (const juce::Font& font)
{
    // The outline's baseline is at y = 0, so the top of an H is negative: a top at -14.5 gives
    // 14.5.
    return -textOutline (font, "H").getBounds().getY();
}

juce::Path centredText (const juce::Font& font, const juce::String& text, juce::Point<float> centre)
{
    auto outline = textOutline (font, text);
    // Moves the outline's horizontal centre onto centre.x and its baseline to half a cap height
    // below centre.y, so capitals span centre.y plus or minus half that height whatever descenders
    // the text has.
    outline.applyTransform (juce::AffineTransform::translation (centre.x - outline.getBounds().getCentreX(),
                                                                centre.y + capHeight (font) * 0.5f));
    return outline;
}

void printText (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                juce::Point<float> centre, juce::Colour ink)
{
    g.setColour (ink);
    g.fillPath (centredText (font, text, centre));
}

void castShadow (juce::Graphics& g, const juce::Path& outline, float blur, juce::Point<float> offset, float opacity)
{
    juce::DropShadow (juce::Colours::black.withAlpha (opacity), juce::roundToInt (blur), offset.roundToInt()).drawForPath (g, outline);
}

//==============================================================================
juce::Image makeFilmStrip (int width, int frameHeight, int numFrames,
                           const std::function<juce::Image (int)>& drawFrame)
{
    // drawFrame is called once per frame, in order, and its image is drawn at its own size at y =
    // frame * frameHeight, not scaled to fit.
    juce::Image strip (juce::Image::ARGB, width, frameHeight * numFrames, true);
    juce::Graphics g (strip);
    for (int frame = 0; frame < numFrames; ++frame)
        g.drawImageAt (drawFrame (frame), 0, frame * frameHeight);
    return strip;
}

juce::Image drawImage (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    const auto png = encodePng (image);
    // Reports failure without touching the file when encoding gave no bytes; otherwise returns
    // whether replacing the file succeeded.
    return png.getSize() > 0 && file.replaceWithData (png.getData(), png.getSize());
}

} // namespace artgen
