#pragma once

#include "RenderOptions.h"

namespace kt650render
{
// Exit statuses of kt650-render.
enum ExitStatus
{
    done = 0,
    fileFailure = 1,
    badArguments = 2
};

// Prints the factory programs and the parameters with their default texts.
ExitStatus listProgramsAndParameters();

// Renders as the options say, reporting progress and problems on the standard streams.
ExitStatus render (const RenderOptions& options);

} // namespace kt650render
