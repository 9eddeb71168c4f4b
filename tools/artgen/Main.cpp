// artgen: draws the KT-650 editor's art (panel, film strips, bar buttons, icons).
//
//   artgen --out DIR --legend-font F --title-font F --narrow-font F [--preview FILE.png]
//
// Writes DIR/product/... and DIR/common/...; with --preview also composites of the
// panel with its controls as the editor shows them (see Preview.h). The output
// depends on nothing but the code and the typefaces: no clock, no unseeded randomness.

#include "ArtSet.h"
#include "Preview.h"

#include <iostream>

namespace
{
juce::String optionValue (const juce::StringArray& args, const juce::String& name)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}

int fail (const juce::String& message)
{
    std::cerr << "artgen: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto outDir = optionValue (args, "--out");
    const auto previewFile = optionValue (args, "--preview");
    if (outDir.isEmpty() && previewFile.isEmpty())
        return fail ("usage: artgen --out DIR --legend-font F --title-font F --narrow-font F [--preview FILE.png]");

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto typeface = [&] (const char* option) { return artgen::Typefaces::load (cwd.getChildFile (optionValue (args, option))); };
    artgen::Typefaces typefaces { typeface ("--legend-font"), typeface ("--title-font"), typeface ("--narrow-font") };
    if (typefaces.legend == nullptr || typefaces.title == nullptr || typefaces.narrow == nullptr)
        return fail ("cannot load the typefaces given by --legend-font, --title-font and --narrow-font");

    const auto art = artgen::drawArtSet (typefaces);

    if (outDir.isNotEmpty())
    {
        const auto root = cwd.getChildFile (outDir);
        for (const auto& item : art.files)
        {
            const auto file = root.getChildFile (item.path);
            if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (item.data.getData(), item.data.getSize()))
                return fail ("cannot write " + file.getFullPathName());
        }
    }

    if (previewFile.isNotEmpty())
    {
        const auto file = cwd.getChildFile (previewFile);
        if (! file.getParentDirectory().createDirectory() || ! artgen::writePreviews (art, file))
            return fail ("cannot write the preview next to " + file.getFullPathName());
    }
    return 0;
}
