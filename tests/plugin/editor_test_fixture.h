#pragma once

// A KT-650 processor with its editor open, in a private home folder so the settings
// file the editor reads and writes is the test's own.

#include "gui_test_support.h"

#include "product/Editor.h"
#include "product/Parameters.h"
#include "product/Processor.h"

#include <gtest/gtest.h>

namespace kt650test
{
class EditorTest : public ::testing::Test
{
protected:
    void openEditor() { editor = std::make_unique<OVL::KT650Editor> (processor); }

    void TearDown() override { editor.reset(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The plain value: 0..1 for a float parameter, the index for a choice parameter.
    float plainValue (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    OVL::Knob& knobFor (const juce::String& id)
    {
        for (auto* knob : editor->getKnobs())
            if (knob->getComponentID() == id)
                return *knob;

        ADD_FAILURE() << "no knob for " << id;
        return *editor->getKnobs().getFirst();
    }

    // Power has two switches: the lamp (first registered) and the right-hand switch.
    OVL::Toggle& toggleAt (int registrationIndex) { return *editor->getToggles()[registrationIndex]; }

    ScopedHomeFolder home;
    OVL::KT650Processor processor;
    std::unique_ptr<OVL::KT650Editor> editor;
};
} // namespace kt650test
