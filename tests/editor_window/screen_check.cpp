// kt650-screen-check: judges screenshots of the KT-650 editor against the panel art.
//
//   kt650-screen-check locate SHOT.png PHOTO.png [SCALE]
//       finds the editor drawn at SCALE (default 1) in a screenshot; prints "X Y" of
//       its top-left corner
//   kt650-screen-check shows SHOT.png X Y ART.png...
//       prints the number (1-based) of the art the panel at (X, Y) looks most like
//   kt650-screen-check differs SHOT1.png SHOT2.png X Y W H
//       prints the mean difference (0..255) of a region in two screenshots
//   kt650-screen-check crop SHOT.png X Y W H OUT.png
//
// Art images are stored at twice their displayed size and are halved here. Exit status
// 1 means the editor was not found.

#include <juce_graphics/juce_graphics.h>

#include <iostream>
#include <limits>
#include <vector>

namespace
{
constexpr int panelWidth = 1280;
constexpr int panelHeight = 854;

juce::Image load (const juce::String& path)
{
    return juce::ImageFileFormat::loadFrom (juce::File::getCurrentWorkingDirectory().getChildFile (path))
        .convertedToFormat (juce::Image::RGB);
}

juce::Image halved (const juce::Image& art)
{
    return art.rescaled (art.getWidth() / 2, art.getHeight() / 2, juce::Graphics::highResamplingQuality);
}

// Art stored at twice its displayed size, as the editor draws it at `scale`.
juce::Image atScale (const juce::Image& art, double scale)
{
    return art.rescaled (juce::roundToInt (art.getWidth() * scale / 2), juce::roundToInt (art.getHeight() * scale / 2),
                         juce::Graphics::highResamplingQuality);
}

int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Median colour difference over a grid of sample points: controls drawn over the
// photograph cover a minority of them and do not move the median.
double medianDifference (const juce::Image& shot, int x, int y, const juce::Image& panel, int step)
{
    std::vector<int> differences;

    for (int py = step / 2; py < panel.getHeight(); py += step)
        for (int px = step / 2; px < panel.getWidth(); px += step)
            differences.push_back (channelDifference (shot.getPixelAt (x + px, y + py), panel.getPixelAt (px, py)));

    std::nth_element (differences.begin(), differences.begin() + (long) differences.size() / 2, differences.end());
    return differences[differences.size() / 2] / 3.0;
}

double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double total = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            total += channelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y));

    return total / (3.0 * area.getWidth() * area.getHeight());
}

// The position in `shot` where `panel` differs least, searched exhaustively on a grid
// of `stride`, then pixel by pixel around the best candidate.
juce::Point<int> bestPosition (const juce::Image& shot, const juce::Image& panel, juce::Rectangle<int> within, int stride, int sampleStep)
{
    juce::Point<int> best = within.getPosition();
    double bestDifference = std::numeric_limits<double>::max();
    const auto lastX = juce::jmin (within.getRight(), shot.getWidth() - panel.getWidth());
    const auto lastY = juce::jmin (within.getBottom(), shot.getHeight() - panel.getHeight());

    for (int y = juce::jmax (0, within.getY()); y <= lastY; y += stride)
        for (int x = juce::jmax (0, within.getX()); x <= lastX; x += stride)
            if (const auto d = medianDifference (shot, x, y, panel, sampleStep); d < bestDifference)
                bestDifference = d, best = { x, y };

    return best;
}

int locate (const juce::StringArray& args)
{
    const auto shot = load (args[1]);
    const auto scale = args.size() > 3 ? args[3].getDoubleValue() : 1.0;
    const auto photo = load (args[2]);
    const auto panel = atScale (photo, scale).getClippedImage ({ juce::roundToInt (panelWidth * scale), juce::roundToInt (panelHeight * scale) });

    if (scale <= 0.0 || shot.getWidth() < panel.getWidth() || shot.getHeight() < panel.getHeight())
        return 1;

    // A coarse search on quarter-size images, then the neighbourhood at full size.
    constexpr int reduction = 4;
    const auto smallShot = shot.rescaled (shot.getWidth() / reduction, shot.getHeight() / reduction, juce::Graphics::mediumResamplingQuality);
    const auto smallPanel = atScale (photo, scale / reduction).getClippedImage ({ panel.getWidth() / reduction, panel.getHeight() / reduction });
    const auto coarse = bestPosition (smallShot, smallPanel, smallShot.getBounds(), 1, juce::jmax (7, smallPanel.getWidth() / 24)) * reduction;
    const auto best = bestPosition (shot, panel, juce::Rectangle<int> (coarse.x - 6, coarse.y - 6, 13, 13), 1, juce::roundToInt (23 * scale));

    const auto difference = medianDifference (shot, best.x, best.y, panel, 7);
    std::cout << best.x << " " << best.y << std::endl;
    std::cerr << "median difference " << difference << std::endl;
    return difference < 8.0 ? 0 : 1;
}

int shows (const juce::StringArray& args)
{
    const auto shot = load (args[1]);
    const juce::Point<int> at (args[2].getIntValue(), args[3].getIntValue());
    int best = 0;
    double bestDifference = std::numeric_limits<double>::max();

    for (int i = 4; i < args.size(); ++i)
    {
        const auto art = halved (load (args[i]));
        const juce::Rectangle<int> area (0, 0, panelWidth, panelHeight);
        double total = 0.0;

        for (int y = 0; y < panelHeight; y += 2)
            for (int x = 0; x < panelWidth; x += 2)
                total += channelDifference (shot.getPixelAt (at.x + x, at.y + y), art.getPixelAt (x, y));

        const auto difference = total / (3.0 * (area.getWidth() / 2) * (area.getHeight() / 2));
        std::cerr << args[i] << ": " << difference << std::endl;

        if (difference < bestDifference)
            bestDifference = difference, best = i - 3;
    }

    std::cout << best << std::endl;
    return 0;
}

int differs (const juce::StringArray& args)
{
    const auto a = load (args[1]);
    const auto b = load (args[2]);
    const juce::Rectangle<int> area (args[3].getIntValue(), args[4].getIntValue(), args[5].getIntValue(), args[6].getIntValue());
    std::cout << juce::String (meanDifference (a, b, area), 2) << std::endl;
    return 0;
}

int crop (const juce::StringArray& args)
{
    const auto shot = load (args[1]);
    const juce::Rectangle<int> area (args[2].getIntValue(), args[3].getIntValue(), args[4].getIntValue(), args[5].getIntValue());
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (args[6]));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (shot.getClippedImage (area), stream) ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto command = args[0];

    if (command == "locate" && (args.size() == 3 || args.size() == 4))
        return locate (args);
    if (command == "shows" && args.size() >= 5)
        return shows (args);
    if (command == "differs" && args.size() == 7)
        return differs (args);
    if (command == "crop" && args.size() == 7)
        return crop (args);

    std::cerr << "usage: kt650-screen-check locate|shows|differs|crop ...\n";
    return 2;
}
