/*
 * Renders the rotary-control film strips pixel by pixel, using signed distance functions for
 * shapes and shaded normals for light. Each frame is built on a Canvas in two shade passes: the
 * first sets only a black shadow's alpha on the panel, and the second shades the control with
 * antialiased coverage. Frame angles come from knobAngle. Light comes from keyLight, which takes
 * no frame input, so highlights stay put while the flutes, the notch and the index lines turn. The
 * two public strip builders only map frame numbers to angles and hand each frame to renderKnob or
 * renderModeSelector.
 */
#include "Knobs.h"

namespace artgen
{
namespace
{
    /** Distance from point (px, py) to a capsule along +y from the origin (radius r1)
        to (0, h) (radius r2); negative inside. */
    float unevenCapsule (float px, float py, float r1, float r2, float h)
    {
        // Folding x to its absolute value makes the shape symmetric about its axis, so only one
        // side is solved.
        px = std::abs (px);
        // b is the sine of the wall's slope for radii changing by r1 − r2 over length h. This
        // needs |r1 − r2| < h, or the square root below would be taken of a negative number.
        const auto b = (r1 - r2) / h;
        const auto a = std::sqrt (1.0f - b * b);
        // k projects the point onto the wall direction. Below zero the nearest feature is the
        // start circle, above a·h it is the end circle, and otherwise it is the straight wall.
        const auto k = -b * px + a * py;
        if (k < 0.0f)
            return std::hypot (px, py) - r1;
        if (k > a * h)
            return std::hypot (px, py - h) - r2;
        return a * px + b * py - r1;
    }

    /** Union of two distances with a rounded fillet of size k. */
    float smoothUnion (float d1, float d2, float k)
    {
        // h moves towards 1 where d1 is the smaller distance. With d1 = d2 it is 0.5, and the
        // result dips k/4 below both, which rounds the joint.
        const auto h = clamp01 (0.5f + 0.5f * (d2 - d1) / k);
        return mix (d2, d1, h) - k * h * (1.0f - h);
    }

    /** Screen angle of the key light, clockwise from 12 o'clock. */
    float lightAzimuth()
    {
        const auto l = keyLight();
        // atan2(x, −y) gives the angle clockwise from 12 o'clock in screen coordinates, the same
        // convention as theta in the renderers.
        return std::atan2 (l.x, -l.y);
    }

    /** Soft shadow of a round body of radius `radius` cast onto the panel. */
    float discShadow (float dx, float dy, float radius)
    {
        const auto cast = std::hypot (dx - 0.07f * radius, dy - 0.12f * radius);
        const auto contact = std::hypot (dx, dy);
        // The cast part is offset down and right by 0.07 and 0.12 of the radius and fades softly.
        // The centred contact part darkens only a thin ring at the body's edge. The stronger of
        // the two wins.
        return std::max (0.5f * (1.0f - smoothstep (radius * 0.85f, radius * 1.18f, cast)),
                         0.45f * (1.0f - smoothstep (radius * 0.96f, radius * 1.04f, contact)));
    }

    Rgb bakelite (Vec3 n)
    {
        return rgb (13, 12, 11) + rgb (255, 255, 255) * (0.055f * diffuse (n) + 0.6f * specular (n, 45.0f) + 0.06f * specular (n, 6.0f));
    }

    Rgb pointerPaint (Vec3 n)
    {
        return rgb (240, 234, 216) * (0.55f + 0.45f * diffuse (n)) + rgb (255, 255, 255) * (0.3f * specular (n, 45.0f));
    }

    juce::Image renderKnob (int width, int height, float angleDegrees, KnobVariant variant)
    {
        Canvas canvas (width, height);
        const auto cx = width * 0.5f, cy = height * 0.5f;
        // The skirt radius is knobRadius of the shorter side; the cap covers its inner 70%.
        const auto radius = knobRadius * static_cast<float> (std::min (width, height));
        const auto capRadius = 0.70f * radius;
        const auto angle = degToRad (angleDegrees);
        // Unit vector of the pointer, clockwise from 12 o'clock, with y pointing down.
        const auto dirX = std::sin (angle), dirY = -std::cos (angle);
        const auto lightAngle = lightAzimuth();
        // The photographed knobs left and right of centre catch the light a little differently.
        const auto skew = variant == KnobVariant::left ? -0.06f : (variant == KnobVariant::right ? 0.06f : 0.0f);
        constexpr int flutes = 20;

        canvas.shade ([&] (float px, float py, Rgb& c, float& alpha) {
            c = {};
            // The first pass leaves the colour black and sets only the shadow alpha.
            alpha = discShadow (px - cx, py - cy, radius);
        });

        canvas.shade ([&] (float px, float py, Rgb& c, float& alpha) {
            const auto dx = px - cx, dy = py - cy;
            // Clamped so the centre pixel never divides by zero when the radial unit vector is
            // formed.
            const auto r = std::max (1.0e-3f, std::hypot (dx, dy));
            // Pixels wholly outside the skirt return with zero alpha before any shading.
            alpha = coverage (r - radius);
            if (alpha <= 0.0f)
                return;
            const auto ux = dx / r, uy = dy / r;
            // theta uses the same convention as angle, so theta − angle is zero along the pointer.
            const auto theta = std::atan2 (dx, -dy);
            const auto along = dx * dirX + dy * dirY;
            // along measures distance in the pointer's direction and across the distance from its
            // line; both index marks are built from them.
            const auto across = std::abs (dx * dirY - dy * dirX);

            // Spun-chrome skirt: a shallow cone rolling over into a rounded lip.
            const auto skirtTilt = 0.42f + 1.4f * smoothstep (0.88f * radius, radius, r);
            const auto skirtNormal = Vec3::normalised (ux * skirtTilt + skew, uy * skirtTilt, 1.0f);
            const auto rings = 0.93f + 0.07f * valueNoise (r * 0.8f, 3.5f, 17u);
            // cos² raised to the 14th power peaks sharply at the light's azimuth and opposite it,
            // giving a narrow streak across the skirt on both sides of the centre.
            const auto bowTie = std::pow (std::cos (theta - lightAngle) * std::cos (theta - lightAngle), 14.0f);
            auto skirt = chrome (skirtNormal) * rings + rgb (255, 255, 255) * (0.2f * bowTie);
            // The cap's own shadow on the skirt is offset down-right like discShadow and darkens
            // the skirt by up to 60%.
            const auto capShadow = 1.0f - smoothstep (capRadius * 0.96f, capRadius * 1.22f,
                                                      std::hypot (dx - 0.06f * radius, dy - 0.1f * radius));
            skirt = skirt * (1.0f - 0.6f * capShadow);
            // Engraved index line on the skirt.
            const auto notch = coverage (across - 0.022f * radius) * smoothstep (capRadius, capRadius + 2.0f, along);
            skirt = mix (skirt, rgb (20, 20, 22), 0.85f * notch);

            // Fluted bakelite cap with a domed top; the flutes turn with the knob.
            const auto flutePhase = static_cast<float> (flutes) * (theta - angle);
            // The edge pulls in by up to 4% where cos(flutePhase) is 1, giving the scalloped
            // outline; where it is −1 the edge stays at full capRadius.
            const auto capEdge = capRadius * (1.0f - 0.04f * (0.5f + 0.5f * std::cos (flutePhase)));
            const auto capCover = coverage (r - capEdge);
            const auto bevel = smoothstep (capRadius * 0.74f, capEdge, r);
            // Tilt grows gently over the dome, then steeply across the bevel between 0.74
            // capRadius and the edge.
            const auto tilt = 0.18f * r / capRadius + 1.2f * bevel;
            // The flute profile adds a tangential slope, so each flute's two sides catch the light
            // differently.
            const auto fluteSlope = -0.7f * bevel * std::sin (flutePhase);
            const auto capNormal = Vec3::normalised (ux * tilt - uy * fluteSlope + skew, uy * tilt + ux * fluteSlope, 1.0f);
            auto cap = bakelite (capNormal);

            // White index line from near the centre to the rim of the cap.
            const auto line = coverage (across - 0.04f * radius)
                              * smoothstep (0.16f * radius, 0.16f * radius + 1.5f, along)
                              * coverage (along - (capEdge - 0.05f * radius));
            cap = mix (cap, pointerPaint (capNormal), line);

            // Cap over skirt, by the antialiased coverage of the fluted edge.
            c = mix (skirt, cap, capCover);
        });
        return canvas.toImage (juce::Image::ARGB);
    }

    juce::Image renderModeSelector (int size, float angleDegrees)
    {
        Canvas canvas (size, size);
        const auto centre = size * 0.5f;
        // reach scales the whole shape; in a 100-pixel frame it is 44 pixels.
        const auto reach = modePointerReach * static_cast<float> (size);
        const auto angle = degToRad (angleDegrees);
        const auto dirX = std::sin (angle), dirY = -std::cos (angle);

        // The chicken head: a round boss and a tapering pointer, filleted together.
        auto shape = [&] (float dx, float dy) {
            const auto along = dx * dirX + dy * dirY;
            const auto across = dx * dirY - dy * dirX;
            const auto boss = std::hypot (dx, dy) - 0.42f * reach;
            // The capsule starts 0.5 reach behind the centre and runs 1.36 reach to 0.86 reach
            // ahead. It tapers from radius 0.3 to 0.1 reach, so the tip ends near 0.96 reach.
            const auto pointer = unevenCapsule (across, along + 0.5f * reach, 0.3f * reach, 0.1f * reach, 1.36f * reach);
            return smoothUnion (boss, pointer, 0.12f * reach);
        };

        canvas.shade ([&] (float px, float py, Rgb& c, float& alpha) {
            c = {};
            // The shadow reuses the shape's distance at a down-right offset, softened across a
            // band from slightly inside to outside the outline.
            const auto cast = shape (px - centre - 0.07f * reach, py - centre - 0.12f * reach);
            alpha = 0.55f * (1.0f - smoothstep (-0.08f * reach, 0.16f * reach, cast));
        });

        canvas.shade ([&] (float px, float py, Rgb& c, float& alpha) {
            const auto dx = px - centre, dy = py - centre;
            const auto d = shape (dx, dy);
            alpha = coverage (d);
            if (alpha <= 0.0f)
                return;
            constexpr float e = 0.5f;
            // Central differences with a half-pixel step estimate the distance gradient, which
            // points outward and tilts the normal at the rim.
            const auto gx = (shape (dx + e, dy) - shape (dx - e, dy)) / (2.0f * e);
            const auto gy = (shape (dx, dy + e) - shape (dx, dy - e)) / (2.0f * e);
            // Rounded edges over a gently domed top.
            const auto edge = 1.0f - smoothstep (0.0f, 0.2f * reach, -d);
            const auto tilt = 1.5f * edge;
            // dome is inverse to reach, so the dome's slope at a given fraction of reach is the
            // same at any frame size.
            const auto dome = 0.15f / reach;
            const auto n = Vec3::normalised (gx * tilt + dx * dome, gy * tilt + dy * dome, 1.0f);
            c = bakelite (n);

            const auto along = dx * dirX + dy * dirY;
            const auto across = std::abs (dx * dirY - dy * dirX);
            // The line runs from 0.2 reach to 0.78 reach, inside the tip near 0.96 reach.
            const auto line = coverage (across - 0.035f * reach) * smoothstep (0.2f * reach, 0.2f * reach + 1.5f, along)
                              * coverage (along - 0.78f * reach);
            c = mix (c, pointerPaint (n), line);
        });
        return canvas.toImage (juce::Image::ARGB);
    }
} // namespace

juce::Image makeKnobStrip (int width, int frameHeight, int numFrames, KnobVariant variant)
{
    return makeFilmStrip (width, frameHeight, numFrames, [&] (int frame) {
        // Frame i of n gets −150 + 300·i/(n−1) degrees, so a strip needs at least two frames; with
        // 31 frames the step is 10°.
        return renderKnob (width, frameHeight, knobAngle (frame, numFrames), variant);
    });
}

juce::Image makeModeSelectorStrip (int size, int numFrames)
{
    return makeFilmStrip (size, size, numFrames, [&] (int frame) {
        return renderModeSelector (size, knobAngle (frame, numFrames));
    });
}

} // namespace artgen
