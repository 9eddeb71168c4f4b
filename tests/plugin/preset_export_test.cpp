// "Save Preset...": the text file written from the panel's controls.

#include "editor_test_fixture.h"

#include "framework/gui/PresetExport.h"

namespace
{
class PresetExportTest : public kt650test::EditorTest
{
protected:
    // Every test works on an open editor, and the text is built from that editor's knobs and
    // toggles.
    void SetUp() override { openEditor(); }

    juce::String panelText()
    {
        // Builds the file text from the editor's controls, looking up choice names in
        // processor.parameters.
        return OVL::PresetExport::buildText (editor->getKnobs(), editor->getToggles(), processor.parameters);
    }

    // The file lies in the test's home folder, so the folder's file count shows what writes leave
    // behind.
    juce::File target() const { return home.folder().getChildFile ("My Echo.h"); }
};

// A fresh instance: every control at its parameter's default, knobs then switches, each in
// the order the panel creates them.
const char* const freshInstanceFile =
    "Preset for KT-650\r\n"
    "\r\n"
    "Mode: 0\r\n"
    "In vol: 0.5\r\n"
    "Out vol: 0.5\r\n"
    "Feedback: 0.5\r\n"
    "Repeat R: 0.5\r\n"
    "Echo Vol: 0.5\r\n"
    "Bass: 0.5\r\n"
    "Treble: 0.5\r\n"
    "Reverb Volume: 0\r\n"
    "Dry Level: 0.5\r\n"
    "Floor: 0.5\r\n"
    "Dropouts: 0\r\n"
    "Headroom: 0.5\r\n"
    "Wow Flutter: 0\r\n"
    "Motor Acc: 0.5\r\n"
    "H1 Pos: 0.5\r\n"
    "H1 lvl: 0.5\r\n"
    "H1 Pan: 0.5\r\n"
    "H2 Pos: 0.5\r\n"
    "H2 lvl: 0.5\r\n"
    "H2 Pan: 0.5\r\n"
    "H3 Pos: 0.5\r\n"
    "H3 lvl: 0.5\r\n"
    "H3 Pan: 0.5\r\n"
    "Tape Bass: 0.5\r\n"
    "Tape Treble: 0.5\r\n"
    "Power: 1 On\r\n"
    "Dry Pre: 0 Pream\r\n"
    "Send: 0 Normal\r\n"
    "Sync: 0 Off\r\n"
    "Power: 1 On\r\n"
    "Dry Mute: 0 Off\r\n";

TEST_F (PresetExportTest, FreshInstanceFileExactBytes)
{
    // The file is written to disk and read back as raw bytes, so the line endings are compared
    // exactly.
    ASSERT_TRUE (OVL::PresetExport::write (target(), panelText()));
    EXPECT_EQ (kt650test::readBytes (target()), freshInstanceFile);
}

TEST_F (PresetExportTest, ValuesAsTheControlsShowThem)
{
    // Mode is written as the knob's own value, 3, not as a normalised number.
    knobFor ("Mode").setValue (3.0);      // "H2+H3"
    knobFor ("H1 Pos").setValue (0.429396001);
    knobFor ("Feedback").setValue (1.0);
    // The toggle order follows the file: 0 is Power, 1 Dry Pre, 2 Send and 3 Sync.
    toggleAt (1).setToggleState (true, juce::sendNotificationSync); // Dry Pre: Clean
    toggleAt (2).setToggleState (true, juce::sendNotificationSync); // Send: Echo
    toggleAt (0).setToggleState (false, juce::sendNotificationSync); // Power off

    const auto lines = juce::StringArray::fromLines (panelText());
    EXPECT_TRUE (lines.contains ("Mode: 3"));
    EXPECT_TRUE (lines.contains ("H1 Pos: 0.429396"));
    EXPECT_TRUE (lines.contains ("Feedback: 1"));
    EXPECT_TRUE (lines.contains ("Dry Pre: 1 Clean"));
    EXPECT_TRUE (lines.contains ("Send: 1 Echo"));
    EXPECT_EQ (lines.indexOf ("Power: 0 Off"), 28);
    EXPECT_EQ (lines.indexOf ("Power: 0 Off", false, 29), 32) << "both Power switches";
}

TEST_F (PresetExportTest, SwitchWithoutChoiceParameterGetsNoChoiceText)
{
    // Sync's toggle gets an id that matches no parameter, so no choice name can be found for it.
    auto& sync = toggleAt (3);
    sync.setComponentID ("Not a parameter");
    const auto lines = juce::StringArray::fromLines (panelText());
    // The toggle state is still written, followed by an empty choice name after the space.
    EXPECT_TRUE (lines.contains ("Not a parameter: 0 "));
}

TEST_F (PresetExportTest, SavingTwiceLeavesOnlyTheSecondExport)
{
    knobFor ("Bass").setValue (0.25);
    ASSERT_TRUE (OVL::PresetExport::write (target(), panelText()));
    knobFor ("Bass").setValue (0.75);
    ASSERT_TRUE (OVL::PresetExport::write (target(), panelText()));

    // The file must hold only the second export: one header, and the new Bass value without the
    // old one.
    const auto text = juce::String (kt650test::readBytes (target()));
    EXPECT_TRUE (text.contains ("Bass: 0.75\r\n"));
    EXPECT_FALSE (text.contains ("Bass: 0.25"));
    EXPECT_EQ (text.indexOf ("Preset for KT-650"), text.lastIndexOf ("Preset for KT-650"));
    EXPECT_EQ (home.folder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";
}

TEST_F (PresetExportTest, EveryLineEndsWithCrLf)
{
    ASSERT_TRUE (OVL::PresetExport::write (target(), panelText()));
    const auto bytes = kt650test::readBytes (target());

    ASSERT_GE (bytes.size(), 2u);
    EXPECT_EQ (bytes.substr (bytes.size() - 2), "\r\n");

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n')
        {
            // Each line feed must follow a carriage return, so the file has no bare LF.
            EXPECT_EQ (bytes[i - 1], '\r') << "line feed at " << i;
        }
    }
}

TEST_F (PresetExportTest, CancelledDialogWritesNoFile)
{
    // An empty File makes write return false without touching the disk.
    EXPECT_FALSE (OVL::PresetExport::write (juce::File(), panelText()));

    juce::FileChooser neverShown ("Save Preset...", home.folder(), "*.h");
    // The chooser is never shown, so it has no result, and savePreset must leave the folder empty.
    editor->getMenu().savePreset (neverShown);

    // Only the folder the dialog starts in matters: the desktop's own helpers may keep
    // caches in hidden folders of the home folder.
    EXPECT_EQ (home.folder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PresetExportTest, FailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE (target().replaceWithText ("an earlier export"));
    // With the folder read-only and the export run as an unprivileged user, the write is refused.
    ASSERT_TRUE (home.folder().setReadOnly (true));

    {
        kt650test::ScopedUnprivilegedUser nobody;
        EXPECT_FALSE (OVL::PresetExport::write (target(), panelText()));
    }

    // The refused write leaves the earlier content in place.
    EXPECT_EQ (target().loadFileAsString(), "an earlier export");
}
} // namespace
