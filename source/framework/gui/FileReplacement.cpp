#include "framework/gui/FileReplacement.h"

namespace OVL
{
bool replaceFileContent (const juce::File& target, const std::function<void (juce::OutputStream&)>& writeContent)
{
    if (target == juce::File())
        return false;

    juce::MemoryOutputStream content;
    writeContent (content);

    // Named like the target with "_temp" and a random number, in the target's folder, so
    // the final move is a rename within one file system. Deleted again on every path.
    const juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile(), 32768);

        if (! out.openedOk())
            return false;

        out.write (content.getData(), content.getDataSize());
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write (disk full, size limit) is not always reported by the stream.
    if (temporary.getFile().getSize() != (juce::int64) content.getDataSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace OVL
