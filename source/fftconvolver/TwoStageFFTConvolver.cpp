#include "fftconvolver/TwoStageFFTConvolver.h"

#include "fftconvolver/Arithmetic.h"

#include <algorithm>

namespace fftconvolver
{
namespace
{
// The first tail's blocks per tail block at the smallest head blocks. The head covers one
// such block, the first tail the rest of two tail blocks: coarser blocks move
// multiply-accumulates from the first tail to the head, and one call in Bf carries a
// first-tail block.
constexpr size_t firstTailBlocksPerTailBlock = 8;
} // namespace

TwoStageFFTConvolver::TwoStageFFTConvolver() = default;

TwoStageFFTConvolver::~TwoStageFFTConvolver() = default;

void TwoStageFFTConvolver::reset()
{
    // Tail work scheduled here is dropped; a worker running the tail stage must be done
    // with the buffers before they go.
    tailStepsPending = 0;
    waitForBackgroundProcessing();

    headBlockSize = 0;
    tailBlockSize = 0;
    headConvolver.reset();
    firstTailConvolver.reset();
    tailConvolver.reset();
    firstTailOutput.clear();
    tailOutput.clear();
    tailPrecalculated.clear();
    tailInput.clear();
    backgroundInput.clear();
    tailInputFill = 0;
    tailStepsPending = 0;
}

bool TwoStageFFTConvolver::init (size_t headBlock, size_t tailBlock, const float* ir, size_t irLen)
{
    reset();

    const size_t head = BlockSizeFor (std::min (headBlock, tailBlock));
    const size_t tail = BlockSizeFor (std::max (headBlock, tailBlock));
    if (head == 0 || tail == 0)
        return false;
    if (irLen == 0)
        return true;
    const size_t firstTail = std::max (head, tail / firstTailBlocksPerTailBlock);
    if (ir == nullptr || ! headConvolver.init (head, ir, std::min (irLen, firstTail)))
        return false;

    headBlockSize = head;
    tailBlockSize = tail;

    if (irLen > firstTail)
    {
        firstTailConvolver.init (firstTail, ir + firstTail, std::min (irLen, 2 * tail) - firstTail);
        firstTailOutput.resize (firstTail);
    }

    if (irLen > 2 * tail)
    {
        tailConvolver.init (tail, ir + 2 * tail, irLen - 2 * tail);
        tailOutput.resize (tail);
        tailPrecalculated.resize (tail);
        backgroundInput.resize (tail);
    }

    if (firstTailOutput.size() > 0 || tailPrecalculated.size() > 0)
        tailInput.resize (tail);
    return true;
}

void TwoStageFFTConvolver::process (const float* input, float* output, size_t len)
{
    if (tailInput.size() == 0)
    {
        headConvolver.process (input, output, len);
        return;
    }

    // Chunks never cross a head block boundary, so the head is called exactly as it would
    // be with the whole length, and the first tail's blocks (whole multiples of a head
    // block) complete at a chunk's end.
    size_t done = 0;
    while (done < len)
    {
        const size_t n = std::min (len - done, headBlockSize - tailInputFill % headBlockSize);

        // The tail stages keep their own copy of the input, taken before the head
        // writes the output, so input and output may be the same array.
        std::copy_n (input + done, n, tailInput.data() + tailInputFill);
        headConvolver.process (input + done, output + done, n);

        const size_t firstTailBlock = firstTailConvolver.getBlockSize();
        if (firstTailBlock > 0)
            Sum (output + done, output + done, firstTailOutput.data() + tailInputFill % firstTailBlock, n);
        if (tailPrecalculated.size() > 0)
            Sum (output + done, output + done, tailPrecalculated.data() + tailInputFill, n);
        tailInputFill += n;

        // The block just added is spent: the next one takes its place.
        if (firstTailBlock > 0 && tailInputFill % firstTailBlock == 0)
            firstTailConvolver.process (tailInput.data() + tailInputFill - firstTailBlock, firstTailOutput.data(), firstTailBlock);

        // The scheduled tail stage advances evenly, to be complete at this tail block's end.
        if (tailStepsPending > 0 && tailInputFill % headBlockSize == 0)
        {
            const size_t total = tailConvolver.getBlockStepCount();
            const size_t due = (total * tailInputFill + tailBlockSize - 1) / tailBlockSize;
            const size_t stepsDone = total - tailStepsPending;
            if (due > stepsDone)
                runTailSteps (due - stepsDone);
        }

        if (tailPrecalculated.size() > 0 && tailInputFill == tailBlockSize
            && backgroundInput.size() == tailBlockSize && tailOutput.size() == tailBlockSize)
        {
            waitForBackgroundProcessing();
            tailOutput.swap (tailPrecalculated);
            backgroundInput.copyFrom (tailInput);
            startBackgroundProcessing();
        }

        if (tailInputFill == tailBlockSize)
            tailInputFill = 0;
        done += n;
    }
}

void TwoStageFFTConvolver::startBackgroundProcessing() { tailStepsPending = tailConvolver.getBlockStepCount(); }

void TwoStageFFTConvolver::waitForBackgroundProcessing() { runTailSteps (tailStepsPending); }

void TwoStageFFTConvolver::doBackgroundProcessing()
{
    for (size_t step = 0; step < tailConvolver.getBlockStepCount(); ++step)
        tailConvolver.processBlockStep (step, backgroundInput.data(), tailOutput.data());
}

void TwoStageFFTConvolver::runTailSteps (size_t count)
{
    const size_t total = tailConvolver.getBlockStepCount();
    for (; count > 0 && tailStepsPending > 0; --count, --tailStepsPending)
        tailConvolver.processBlockStep (total - tailStepsPending, backgroundInput.data(), tailOutput.data());
}

} // namespace fftconvolver
