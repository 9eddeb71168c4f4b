#pragma once

namespace OVL
{
// On Linux, while no editor is open, JUCE serves a plug-in's messages on a thread of its
// own that looks at its queue and sleeps a millisecond, over and over: a thousand
// wake-ups a second, each of which can take the core from an audio thread. This lets the
// kernel run that thread's sleeps up to 10 ms late, so that it wakes about a hundred
// times a second instead. Nothing waits on those messages then: an open editor is served
// by the host's own event loop, which this leaves alone.
//
// Posts the request to the message queue, so that JUCE's thread applies it to itself;
// whichever other thread dispatches the message ignores it, as do other platforms.
// Call it when the plug-in is created and when its editor closes, after which JUCE
// starts its thread anew.
void relaxPluginMessageThread();
} // namespace OVL
