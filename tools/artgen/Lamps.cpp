/*
 * Renders jewel lamps as film strips whose frames differ only in brightness, rising evenly from 0
 * at frame 0 to 1 at the last frame. Each frame is shaded on a Canvas in two passes. The first
 * puts the lit glow and the bezel's shadow on the panel. The second draws the lamp itself: a
 * knurled chrome ring around a faceted coloured jewel. The jewel mixes a dark and a lit colour by
 * brightness and adds a pale core that grows with brightness squared, so the centre blooms mostly
 * near full brightness.
 */
#include "Lamps.h"

namespace artgen
{
namespace
{
    Rgb glassColour (LampColour colour)
    {
        return colour == LampColour::amber ? rgb (255, 146, 28) : rgb (255, 36, 22);
    }

    juce::Image renderLamp (int size, float brightness, LampColour colour)
    {
        Canvas canvas (size, size);
        const auto s = static_cast<float> (size);
        const auto centre = 0.5f * s;
        const auto bezelRadius = 0.33f * s;
        const auto jewelRadius = 0.66f * bezelRadius;
        const auto glass = glassColour (colour);
        constexpr int facets = 12;
        const auto facetAngle = 2.0f * pi / facets;

        // Light spilling onto the panel around a lit lamp, and the bezel's shadow.
        canvas.shade ([&] (float px, float py, Rgb& c, float& alpha) {
            const auto r = std::hypot (px - centre, py - centre);
            // The halo decays exponentially from the jewel's edge and fades out between 0.36 and
            // 0.5 of the frame, so it ends by the square's edge. At brightness 0 it vanishes.
            const auto halo = brightness * 0.6f * std::exp (-(r - jewelRadius) / (0.09f * s)) * (1.0f - smoothstep (0.36f * s, 0.5f * s, r));
            const auto shadow = 0.5f * (1.0f - smoothstep (bezelRadius * 0.9f, bezelRadius * 1.15f,
                                                           std::hypot (px - centre - 0.06f * bezelRadius, py - centre - 0.1f * bezelRadius)));
            // Combines halo and shadow as stacked layers: halo + shadow·(1 − halo).
            alpha = clamp01 (halo + shadow * (1.0f - halo));
            // Dividing by alpha makes colour × alpha equal glass × halo, so the glow's strength
            // does not depend on how much shadow is mixed in. Shadow-only pixels are black.
            c = alpha > 0.0f ? glass * (halo / alpha) : Rgb {};
        });

        canvas.shade ([&] (float px, float py, Rgb& c, float& alpha) {
            const auto dx = px - centre, dy = py - centre;
            const auto r = std::max (1.0e-3f, std::hypot (dx, dy));
            alpha = coverage (r - bezelRadius);
            if (alpha <= 0.0f)
                return;
            const auto ux = dx / r, uy = dy / r;

            // Chrome bezel: a rounded ring, knurled on its outer edge.
            const auto t = (r - 0.5f * (jewelRadius + bezelRadius)) / (0.5f * (bezelRadius - jewelRadius));
            const auto theta = std::atan2 (dx, -dy);
            // 72 ridges around the ring, only where t exceeds about 0.55 on its outer part.
            const auto knurl = smoothstep (0.55f, 0.9f, t) * 0.35f * std::sin (theta * 72.0f);
            const auto bezel = chrome (Vec3::normalised (ux * 1.5f * t - uy * knurl, uy * 1.5f * t + ux * knurl, 1.0f)) * 0.92f;

            // Faceted glass jewel: a flat table in the middle, a ring of facets around it.
            const auto facet = std::floor ((theta + pi) / facetAngle);
            const auto facetCentre = (facet + 0.5f) * facetAngle - pi;
            // Within 0.42 of the jewel radius the table is flat, with zero tilt.
            const auto onTable = r < 0.42f * jewelRadius;
            const auto tilt = onTable ? 0.0f : 0.55f;
            const auto n = Vec3::normalised (std::sin (facetCentre) * tilt, -std::cos (facetCentre) * tilt, 1.0f);
            // Noise keyed on the facet index and on table versus ring gives each facet a fixed
            // sparkle factor that does not change from frame to frame.
            const auto sparkle = 0.82f + 0.18f * latticeNoise (static_cast<int> (facet), onTable ? 1 : 2, 5u);
            const auto dark = glass * (0.16f * (0.4f + diffuse (n)) * sparkle);
            const auto core = std::exp (-(r * r) / (0.3f * jewelRadius * jewelRadius));
            const auto lit = glass * ((0.3f + 0.9f * brightness) * sparkle) + rgb (255, 236, 200) * (0.75f * brightness * brightness * core);
            auto jewel = mix (dark, lit, brightness) + rgb (255, 255, 255) * (0.85f * specular (n, 90.0f));
            // The bezel's lip shades the rim of the glass.
            jewel = jewel * (1.0f - 0.45f * smoothstep (0.8f * jewelRadius, jewelRadius, r));

            c = mix (bezel, jewel, coverage (r - jewelRadius));
        });
        return canvas.toImage (juce::Image::ARGB);
    }
} // namespace

juce::Image makeLampStrip (int size, int numFrames, LampColour colour)
{
    return makeFilmStrip (size, size, numFrames, [&] (int frame) {
        // Brightness is frame / (numFrames − 1): with 5 frames it is 0, 0.25, 0.5, 0.75, 1. A
        // strip needs at least two frames.
        return renderLamp (size, static_cast<float> (frame) / static_cast<float> (numFrames - 1), colour);
    });
}

} // namespace artgen
