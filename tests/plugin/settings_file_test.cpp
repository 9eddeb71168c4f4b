// The shared settings file: its exact layout, and that no failure can lose it.

#include "gui_test_support.h"

#include "framework/gui/FileReplacement.h"
#include "framework/gui/SettingsFile.h"
#include "stress/HostileInputs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
// Builds an object with three string properties in the order knob_mode, knob_sensitivity,
// gui_size; the write test expects that same order.
juce::var settingsObject (const char* mode, const char* sensitivity, const char* size)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("knob_mode", mode);
    object->setProperty ("knob_sensitivity", sensitivity);
    object->setProperty ("gui_size", size);
    return juce::var (object);
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // home is declared before file, so the scoped home folder is in place before the settings path
    // is worked out from it.
    kt650test::ScopedHomeFolder home;
    const juce::File file = home.settingsFile();
};

TEST_F (SettingsFileTest, LivesInTheUsersApplicationDataFolder)
{
    EXPECT_EQ (OVL::SettingsFile::defaultPath(), file.getFullPathName());
}

TEST_F (SettingsFileTest, WritesJuceMultiLineLayoutWithCrLf)
{
    ASSERT_TRUE (OVL::SettingsFile::write (file, settingsObject ("linear", "normal", "m")));

    // Exact bytes are compared: two-space indent, CRLF line ends, properties in insertion order,
    // and no newline after the closing brace.
    EXPECT_EQ (kt650test::readBytes (file),
               "{\r\n"
               "  \"knob_mode\": \"linear\",\r\n"
               "  \"knob_sensitivity\": \"normal\",\r\n"
               "  \"gui_size\": \"m\"\r\n"
               "}");
}

TEST_F (SettingsFileTest, CreatesTheFolderAndReadsBackWhatItWrote)
{
    // The folder does not exist yet, so this write must create it.
    ASSERT_FALSE (file.getParentDirectory().exists());
    ASSERT_TRUE (OVL::SettingsFile::write (file, settingsObject ("circular", "low", "xxl")));

    const auto read = OVL::SettingsFile::read (file);
    EXPECT_EQ (read.getProperty ("knob_mode", {}).toString(), "circular");
    EXPECT_EQ (read.getProperty ("knob_sensitivity", {}).toString(), "low");
    EXPECT_EQ (read.getProperty ("gui_size", {}).toString(), "xxl");
}

TEST_F (SettingsFileTest, ReplacesTheOldContentAndLeavesNoTemporaryFiles)
{
    ASSERT_TRUE (OVL::SettingsFile::write (file, settingsObject ("circular", "low", "xl")));
    ASSERT_TRUE (OVL::SettingsFile::write (file, settingsObject ("linear", "medium", "s")));

    EXPECT_EQ (OVL::SettingsFile::read (file).getProperty ("knob_sensitivity", {}).toString(), "medium");
    // Only the settings file may remain in the folder after two writes; any temporary file left
    // behind would raise the count.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (SettingsFileTest, ReadOnlyFolderKeepsTheOldFile)
{
    ASSERT_TRUE (OVL::SettingsFile::write (file, settingsObject ("circular", "low", "xl")));
    const auto before = kt650test::readBytes (file);
    ASSERT_TRUE (file.getParentDirectory().setReadOnly (true));

    {
        // The write runs as an unprivileged user, since a privileged process could write into the
        // read-only folder anyway.
        kt650test::ScopedUnprivilegedUser nobody;
        EXPECT_FALSE (OVL::SettingsFile::write (file, settingsObject ("linear", "normal", "m")));
    }

    EXPECT_EQ (kt650test::readBytes (file), before);
}

// A write that fails half-way, as on a full disk: the process may write only a few bytes.
TEST_F (SettingsFileTest, WriteFailingHalfWayKeepsTheOldFile)
{
    ASSERT_TRUE (OVL::SettingsFile::write (file, settingsObject ("circular", "low", "xl")));
    const auto before = kt650test::readBytes (file);

    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // With a 16-byte file size limit, a larger write raises SIGXFSZ, which kills the process by
    // default. Ignoring the signal makes the write fail with an error instead.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    tiny.rlim_cur = 16;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);

    const auto written = OVL::SettingsFile::write (file, settingsObject ("linear", "normal", "m"));

    // The limit and handler are restored before any check, so later output and tests are not cut
    // short by them.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (kt650test::readBytes (file), before);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "the temporary file is removed";
}

TEST_F (SettingsFileTest, PlainFileWhereTheFolderShouldBeIsLeftAlone)
{
    const auto folder = file.getParentDirectory();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    // A plain file sits where the settings folder should be. The write must fail rather than
    // replace it.
    ASSERT_TRUE (folder.replaceWithText ("someone else's file"));

    EXPECT_FALSE (OVL::SettingsFile::write (file, settingsObject ("linear", "normal", "m")));
    EXPECT_TRUE (folder.existsAsFile());
    EXPECT_EQ (folder.loadFileAsString(), "someone else's file");
}

TEST_F (SettingsFileTest, NothingUsableReadsAsVoid)
{
    EXPECT_TRUE (OVL::SettingsFile::read (file).isVoid()) << "missing";

    // The settings path is made a folder, so reading finds something that is not a file.
    ASSERT_TRUE (file.createDirectory());
    EXPECT_TRUE (OVL::SettingsFile::read (file).isVoid()) << "a folder";
}

// JUCE's parser recurses per level: beyond the bound the file is not parsed at all
// (65,000 '[' overflowed the stack of every editor that opened).
TEST_F (SettingsFileTest, NestingAtAndBeyondTheBound)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    for (const auto& c : kt650test::settingsCases())
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));

        const auto read = OVL::SettingsFile::read (file);

        // Each hostile case is either parsed normally, reading its knob_mode, or rejected whole as
        // void.
        if (c.usable)
            EXPECT_EQ (read.getProperty ("knob_mode", {}).toString(), "circular");
        else
            EXPECT_TRUE (read.isVoid());
    }
}

TEST (FileReplacement, EmptyTargetWritesNothing)
{
    bool called = false;
    // A default-constructed File has no path, so the call fails before the writer callback is ever
    // invoked.
    EXPECT_FALSE (OVL::replaceFileContent (juce::File(), [&] (juce::OutputStream&) { called = true; }));
    EXPECT_FALSE (called);
}
} // namespace
