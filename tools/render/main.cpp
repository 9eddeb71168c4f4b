// kt650-render: the KT-650 offline. See usageText() in RenderOptions.cpp.

#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // The processor expects JUCE's message manager and singletons, as in a host.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = kt650render::parseArguments (args);

    if (! parsed.options)
    {
        if (parsed.error.isEmpty())
        {
            std::cout << kt650render::usageText();
            return kt650render::done;
        }

        std::cerr << "kt650-render: " << parsed.error << "\n\n" << kt650render::usageText();
        return kt650render::badArguments;
    }

    if (parsed.options->listOnly)
        return kt650render::listProgramsAndParameters();

    return kt650render::render (*parsed.options);
}
