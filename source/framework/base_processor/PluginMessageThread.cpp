#include "framework/base_processor/PluginMessageThread.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX
#include <sys/prctl.h>
#endif

namespace OVL
{
#if JUCE_LINUX
namespace
{
constexpr unsigned long sleepSlackNanoseconds = 10000000ul;
}
#endif

void relaxPluginMessageThread()
{
#if JUCE_LINUX
    juce::MessageManager::callAsync ([] {
        // The name JUCE gives the thread it runs for plug-ins on Linux.
        const auto* thread = juce::Thread::getCurrentThread();
        if (thread != nullptr && thread->getThreadName() == "JUCE Plugin Message Thread")
            prctl (PR_SET_TIMERSLACK, sleepSlackNanoseconds, 0ul, 0ul, 0ul);
    });
#endif
}
} // namespace OVL
