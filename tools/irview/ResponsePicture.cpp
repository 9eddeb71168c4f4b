/*
 * Renders an impulse response as one picture of three stacked panels: a waveform drawn as a
 * min/max bar per pixel column with an RMS level curve in dB, a spectrogram of up to the first 2.5
 * s, and a finer-timed spectrogram of up to the first 0.5 s. drawResponsePicture lays out the
 * panels and hands each one to drawWaveform or drawSpectrogram. Both of those call drawTimeAxis
 * for their vertical grid and time labels. They share the constants and colours at the top,
 * including the -120 dB floor. An empty sample vector gives only the title on the background.
 */
#include "ResponsePicture.h"

#include "audiofft/AudioFFT.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int pictureWidth = 1600;
constexpr int panelHeight = 300;
constexpr int margin = 60;
// Stands for silence in toDb and is the bottom of the waveform panel's dB scale, whose grid runs
// 0, -20, ... -120 (seven lines).
constexpr double floorDb = -120.0;
// Levels this far below the loudest bin map to the dark end of the heat map, and anything quieter
// stays black.
constexpr double spectrogramRangeDb = 50.0;
// The top row of each spectrogram sits at this frequency, or at half the sample rate if that is
// lower.
constexpr double topFrequency = 12000.0;

const juce::Colour background (0xff101418);
const juce::Colour gridColour (0x40ffffff);
const juce::Colour textColour (0xffd0d8e0);

// Zero and negative inputs give floorDb instead of log10's minus infinity, so the envelope and its
// clamp stay finite.
double toDb (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : floorDb; }

// Colour for a level in dB from -spectrogramRangeDb (dark) to 0 dB (bright).
juce::Colour heatColour (double db)
{
    // The gradient is built once, on the first call, and then shared by every pixel.
    static const juce::ColourGradient map = []
    {
        juce::ColourGradient g (juce::Colours::black, 0.0f, 0.0f, juce::Colours::white, 1.0f, 0.0f, false);
        g.addColour (0.30, juce::Colour (0xff3b0f70));
        g.addColour (0.55, juce::Colour (0xffb5367a));
        g.addColour (0.75, juce::Colour (0xfffb8761));
        g.addColour (0.90, juce::Colour (0xfffcfdbf));
        return g;
    }();
    // Maps dB to a gradient position of 1 + dB/50: -25 dB gives 0.5, and anything below -50 dB
    // clamps to 0 (black), above 0 dB to 1.
    return map.getColourAtPosition (std::clamp (1.0 + db / spectrogramRangeDb, 0.0, 1.0));
}

void drawTimeAxis (juce::Graphics& g, juce::Rectangle<int> area, double startSeconds, double endSeconds, double step)
{
    g.setFont (13.0f);
    // The first tick is the first multiple of step at or after startSeconds. The 1e-9 lets the
    // final tick through when the repeated additions land just past endSeconds; for 0 to 0.5 s in
    // steps of 0.05 that gives 11 ticks.
    for (double t = std::ceil (startSeconds / step) * step; t <= endSeconds + 1e-9; t += step)
    {
        const int x = area.getX() + (int) std::lround ((t - startSeconds) / (endSeconds - startSeconds) * area.getWidth());
        g.setColour (gridColour);
        g.drawVerticalLine (x, (float) area.getY(), (float) area.getBottom());
        g.setColour (textColour);
        // Steps under 0.1 s are labelled in whole milliseconds (0.05 s reads "50 ms"), and others
        // in seconds with one decimal.
        const auto label = step < 0.1 ? juce::String (juce::roundToInt (t * 1000.0)) + " ms" : juce::String (t, 1) + " s";
        g.drawText (label, x - 40, area.getBottom() + 2, 80, 16, juce::Justification::centred);
    }
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& samples, double sampleRate)
{
    const double seconds = (double) samples.size() / sampleRate;
    double peak = 0.0;
    for (float x : samples)
        peak = std::max (peak, (double) std::abs (x));
    // Scales the largest magnitude to half the panel height so the trace fills the panel around
    // its centre. An all-zero response uses 1 to avoid dividing by zero.
    const double scale = peak > 0.0 ? 0.5 * area.getHeight() / peak : 1.0;
    const float centre = (float) area.getCentreY();

    std::vector<float> envelopeY ((size_t) area.getWidth());
    for (int column = 0; column < area.getWidth(); ++column)
    {
        // Column c covers samples [c/width·size, (c+1)/width·size). end is kept at least begin+1,
        // so a response shorter than the 1480-pixel plot still gives every column one sample.
        const auto begin = (size_t) ((double) column / area.getWidth() * (double) samples.size());
        const auto end = std::max (begin + 1, (size_t) ((double) (column + 1) / area.getWidth() * (double) samples.size()));
        // Both start at 0, so each column's bar always reaches the centre line.
        float low = 0.0f, high = 0.0f;
        double energy = 0.0;
        for (size_t n = begin; n < end && n < samples.size(); ++n)
        {
            low = std::min (low, samples[n]);
            high = std::max (high, samples[n]);
            energy += (double) samples[n] * samples[n];
        }
        g.setColour (juce::Colour (0xff4aa3df));
        // The +1 keeps a column one pixel tall when its low and high are equal.
        g.drawVerticalLine (area.getX() + column, centre - (float) (high * scale), centre - (float) (low * scale) + 1.0f);
        const double rmsDb = toDb (std::sqrt (energy / (double) (end - begin)));
        // Maps 0 dB to the panel top and floorDb to its bottom, so -60 dB lands halfway down.
        envelopeY[(size_t) column] = (float) area.getY() + (float) (std::clamp (rmsDb, floorDb, 0.0) / floorDb) * area.getHeight();
    }

    // Level envelope (RMS per column) against the dB scale on the right.
    juce::Path envelope;
    envelope.startNewSubPath ((float) area.getX(), envelopeY[0]);
    for (int column = 1; column < area.getWidth(); ++column)
        envelope.lineTo ((float) (area.getX() + column), envelopeY[(size_t) column]);
    g.setColour (juce::Colour (0xffffb000));
    g.strokePath (envelope, juce::PathStrokeType (1.5f));

    g.setFont (13.0f);
    for (double db = 0.0; db >= floorDb; db -= 20.0)
    {
        const int y = area.getY() + (int) std::lround (db / floorDb * area.getHeight());
        g.setColour (gridColour);
        g.drawHorizontalLine (y, (float) area.getX(), (float) area.getRight());
        g.setColour (juce::Colour (0xffffb000));
        g.drawText (juce::String ((int) db) + " dB", area.getRight() + 4, y - 8, 56, 16, juce::Justification::centredLeft);
    }
    g.setColour (textColour);
    // The ± peak labels mark the top and bottom of the waveform, matching the scale computed
    // above.
    g.drawText ("+" + juce::String (peak, 3), area.getX() - 58, area.getY(), 54, 16, juce::Justification::centredRight);
    g.drawText ("-" + juce::String (peak, 3), area.getX() - 58, area.getBottom() - 16, 54, 16, juce::Justification::centredRight);
    drawTimeAxis (g, area, 0.0, seconds, 0.25);
}

// Short-time spectra with a Hann window, one column per pixel, levels relative to the
// loudest bin of the whole picture.
void drawSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& samples, double sampleRate,
                      double startSeconds, double endSeconds, int fftSize)
{
    audiofft::AudioFFT fft;
    fft.init ((size_t) fftSize);
    // The number of bins the real FFT returns for fftSize input samples; re and im are sized to
    // it.
    const size_t bins = audiofft::AudioFFT::ComplexSize ((size_t) fftSize);
    std::vector<float> frame ((size_t) fftSize), re (bins), im (bins), window ((size_t) fftSize);
    // Hann window in its periodic form, dividing by fftSize rather than fftSize-1.
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / fftSize));

    const int width = area.getWidth(), height = area.getHeight();
    // All powers are kept, row-major, until the loudest one is known, because every pixel's level
    // is relative to it.
    std::vector<double> levels ((size_t) (width * height));
    const double maxFrequency = std::min (topFrequency, 0.5 * sampleRate);
    // Starts slightly above zero, so an all-silent response never divides by zero below.
    double loudest = 1e-30;
    for (int column = 0; column < width; ++column)
    {
        const double centre = startSeconds + (endSeconds - startSeconds) * (column + 0.5) / width;
        // Each frame is centred on its column's time. Samples before 0 or past the end read as
        // zero, so the frames at the edges are zero-padded.
        const auto first = (long long) std::llround (centre * sampleRate) - fftSize / 2;
        for (int n = 0; n < fftSize; ++n)
        {
            const long long index = first + n;
            frame[(size_t) n] = index >= 0 && index < (long long) samples.size() ? samples[(size_t) index] * window[(size_t) n] : 0.0f;
        }
        fft.fft (frame.data(), re.data(), im.data());
        for (int row = 0; row < height; ++row)
        {
            // Linear frequency axis: row 0 is maxFrequency and the last row is 0 Hz.
            const double frequency = maxFrequency * (height - 1 - row) / (height - 1);
            // Uses the nearest bin, clamped to the last one. For example, 12 kHz at 48 kHz with
            // fftSize 1024 is bin 256.
            const auto bin = std::min (bins - 1, (size_t) std::lround (frequency / sampleRate * fftSize));
            const double power = (double) re[bin] * re[bin] + (double) im[bin] * im[bin];
            levels[(size_t) (row * width + column)] = power;
            loudest = std::max (loudest, power);
        }
    }

    juce::Image spectrogram (juce::Image::RGB, width, height, false);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            spectrogram.setPixelAt (column, row, heatColour (10.0 * std::log10 (levels[(size_t) (row * width + column)] / loudest + 1e-30)));
    g.drawImageAt (spectrogram, area.getX(), area.getY());

    g.setFont (13.0f);
    // Grid every 2 kHz, labelled in whole kHz ("12 kHz").
    for (double f = 0.0; f <= maxFrequency; f += 2000.0)
    {
        const int y = area.getBottom() - 1 - (int) std::lround (f / maxFrequency * (height - 1));
        g.setColour (gridColour);
        g.drawHorizontalLine (y, (float) area.getX(), (float) area.getRight());
        g.setColour (textColour);
        g.drawText (juce::String (f / 1000.0, 0) + " kHz", area.getX() - 58, y - 8, 54, 16, juce::Justification::centredRight);
    }
    const double span = endSeconds - startSeconds;
    // Long spans get ticks every 0.25 s; spans of a second or less get 0.05 s ticks labelled in
    // ms.
    drawTimeAxis (g, area, startSeconds, endSeconds, span > 1.0 ? 0.25 : 0.05);
}
} // namespace

juce::Image drawResponsePicture (const std::vector<float>& samples, double sampleRate, const juce::String& title)
{
    // Three 300-pixel panels, each followed by 50 pixels for its time labels, plus 40 at the top
    // for the title: 1090 pixels.
    const int height = 3 * (panelHeight + 50) + 40;
    juce::Image image (juce::Image::RGB, pictureWidth, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (textColour);
    g.setFont (16.0f);
    g.drawText (title, margin, 8, pictureWidth - 2 * margin, 22, juce::Justification::centredLeft);
    if (samples.empty())
        return image;

    const int plotWidth = pictureWidth - 2 * margin;
    // Panel i starts at y = 40 + 350·i. The 60-pixel margins on either side hold the amplitude, dB
    // and kHz labels.
    auto panel = [&] (int index) { return juce::Rectangle<int> (margin, 40 + index * (panelHeight + 50), plotWidth, panelHeight); };
    const double seconds = (double) samples.size() / sampleRate;
    // Doubling the FFT above 60 kHz keeps the bin spacing about the same: 96000/2048 and
    // 48000/1024 are both about 46.9 Hz.
    const int fftSize = sampleRate > 60000.0 ? 2048 : 1024;

    drawWaveform (g, panel (0), samples, sampleRate);
    drawSpectrogram (g, panel (1), samples, sampleRate, 0.0, std::min (seconds, 2.5), fftSize);
    // Half the FFT size gives twice the time resolution at half the frequency resolution for the
    // close-up of the start.
    drawSpectrogram (g, panel (2), samples, sampleRate, 0.0, std::min (seconds, 0.5), fftSize / 2);

    g.setColour (textColour);
    g.setFont (13.0f);
    g.drawText ("waveform and level (RMS, dB)", margin, panel (0).getY() - 18, 400, 16, juce::Justification::centredLeft);
    g.drawText ("spectrogram, 0 to 2.5 s", margin, panel (1).getY() - 18, 400, 16, juce::Justification::centredLeft);
    g.drawText ("spectrogram, first 0.5 s", margin, panel (2).getY() - 18, 400, 16, juce::Justification::centredLeft);
    return image;
}
