// The settings menu: its items, what each setting does, and the settings file the panel
// reads when it opens and the menu writes after every settings choice.

#include "editor_test_fixture.h"

#include "framework/gui/SettingsFile.h"

#include <algorithm>
#include <sys/stat.h>

namespace
{
using kt650test::EditorTest;
using Menu = OVL::Menu;

// Each GUI size, its scale and the editor's size in a host at 1x, rounded up.
struct GuiSize
{
    // Menu item choosing this size.
    Menu::MenuChoice choice;
    double scale;
    // ceil (1280 * scale) by ceil (883 * scale). For example, 0.8 gives 1024 by 706.4, rounded up
    // to 707, and 1.5 gives 1920 by 1324.5, rounded up to 1325.
    int width, height;
};

const GuiSize guiSizes[] = {
    { Menu::sizeXS, 0.8, 1024, 707 }, { Menu::sizeS, 0.9, 1152, 795 },  { Menu::sizeM, 1.0, 1280, 883 },
    { Menu::sizeL, 1.1, 1408, 972 },  { Menu::sizeXL, 1.5, 1920, 1325 }, { Menu::sizeXXL, 2.0, 2560, 1766 },
};

const GuiSize& guiSize (Menu::MenuChoice choice)
{
    // Dereferences the find result unchecked, so the choice must be one of the six table entries.
    return *std::find_if (std::begin (guiSizes), std::end (guiSizes), [choice] (const auto& s) { return s.choice == choice; });
}

class MenuTest : public EditorTest
{
protected:
    void writeSettingsFile (const juce::String& text)
    {
        const auto file = home.settingsFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Written without a Unicode header, so the reader sees the JSON text as its first bytes.
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\r\n"));
    }

    Menu& menu() { return editor->getMenu(); }

    void expectKnobs (juce::Slider::SliderStyle style, int dragPixels)
    {
        for (auto* knob : editor->getKnobs())
        {
            EXPECT_EQ (knob->getSliderStyle(), style) << knob->getComponentID();
            // Drag distance in pixels for the full range: 215 at normal, 290 at medium and 370 at
            // low sensitivity.
            EXPECT_EQ (knob->getMouseDragSensitivity(), dragPixels) << knob->getComponentID();
        }
    }

    // The whole interface is drawn at the size's scale: the editor takes the scaled
    // size, so a host sizes its window to it, while the panel inside keeps its logical
    // size. JUCE's global scale stays: an LV2 host's window would not follow it.
    void expectDrawnAt (const GuiSize& size)
    {
        EXPECT_DOUBLE_EQ (editor->getDrawnScale(), size.scale);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, size.width, size.height));
        EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1280, 883));
        // Maps the content's right edge into editor coordinates. At XL, 1280 logical pixels become
        // 1920.
        EXPECT_EQ (editor->getLocalArea (&editor->getContent(), editor->getContent().getLocalBounds()).getRight(),
                   juce::roundToInt (1280 * size.scale));
        EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    }
};

struct SettingsFileCase
{
    const char* description;
    const char* content; // nullptr: no file
    Menu::MenuChoice mode, sensitivity, size;
};

// Linear, normal and M are the defaults whenever the file is absent, is not a JSON object, or
// gives a key a value of the wrong type or case. In "any order, other members", only the missing
// knob_mode falls back while the other two apply.
const SettingsFileCase settingsFileCases[] = {
    { "no file", nullptr, Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "all three set", R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xl"})",
      Menu::knobModeCircular, Menu::sensitivityLow, Menu::sizeXL },
    { "any order, other members, leading space", " \r\n {\"gui_size\": \"xxl\", \"other\": [1, 2], \"knob_sensitivity\": \"medium\"}",
      Menu::knobModeLinear, Menu::sensitivityMedium, Menu::sizeXXL },
    { "smallest size", R"({"gui_size": "xs", "knob_mode": "linear"})", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeXS },
    { "values compared case-sensitively", R"({"knob_mode": "Circular", "knob_sensitivity": "LOW", "gui_size": "XL"})",
      Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "names compared case-sensitively", R"({"Knob_Mode": "circular"})", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "numbers instead of words", R"({"knob_mode": 2, "knob_sensitivity": 5, "gui_size": 1.5})",
      Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "an array", R"(["circular", "low", "xl"])", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "invalid JSON", R"({"knob_mode": "circular", "gui_size": )", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "a bare string", R"("circular")", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "empty file", "", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
    { "not text at all", "\x89PNG\r\n\x1a\n\x01\x02", Menu::knobModeLinear, Menu::sensitivityNormal, Menu::sizeM },
};

TEST_F (MenuTest, OpeningTheWindowAppliesTheSettingsFile)
{
    for (const auto& c : settingsFileCases)
    {
        SCOPED_TRACE (c.description);
        // The home folder is shared by all cases, so the previous case's file is removed first.
        home.settingsFile().deleteFile();

        if (c.content != nullptr)
            writeSettingsFile (c.content);

        // Read before opening. For a missing file this is empty, so together with the exists check
        // it shows that opening creates no file either.
        const auto before = kt650test::readBytes (home.settingsFile());
        openEditor();

        EXPECT_EQ (menu().getKnobMode(), c.mode);
        EXPECT_EQ (menu().getKnobSensitivity(), c.sensitivity);
        EXPECT_EQ (menu().getUiSize(), c.size);
        EXPECT_EQ (kt650test::readBytes (home.settingsFile()), before) << "reading never writes";
        EXPECT_EQ (home.settingsFile().exists(), c.content != nullptr);

        // Closes this case's editor before the next case writes its file and opens one.
        editor.reset();
    }
}

TEST_F (MenuTest, CircularLowXlFileGivesCircularKnobs370PixelsAndScale150)
{
    writeSettingsFile (R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xl"})");
    openEditor();

    // Rotary is the circular mode, and 370 pixels is low sensitivity.
    expectKnobs (juce::Slider::Rotary, 370);
    expectDrawnAt (guiSize (Menu::sizeXL));
}

TEST_F (MenuTest, SettingsFolderInPlaceOfTheFileGivesDefaults)
{
    // A folder named like the settings file sits in its place.
    ASSERT_TRUE (home.settingsFile().createDirectory());
    openEditor();

    expectKnobs (juce::Slider::RotaryHorizontalVerticalDrag, 215);
    expectDrawnAt (guiSize (Menu::sizeM));
}

TEST_F (MenuTest, UnreadableFileGivesDefaults)
{
    writeSettingsFile (R"({"knob_mode": "circular"})");
    // Mode 0 denies reading, but root ignores permissions, so only the opening runs as the
    // unprivileged user. Root is back before the assertion and before teardown deletes the folder.
    ASSERT_EQ (chmod (home.settingsFile().getFullPathName().toRawUTF8(), 0), 0);

    {
        kt650test::ScopedUnprivilegedUser nobody;
        openEditor();
    }

    EXPECT_EQ (menu().getKnobMode(), Menu::knobModeLinear);
}

TEST_F (MenuTest, EveryChoiceAppliesAndIsRemembered)
{
    struct Case
    {
        Menu::MenuChoice choice;
        const char* key;
        const char* word;
    };

    const Case cases[] = {
        { Menu::knobModeCircular, "knob_mode", "circular" },
        { Menu::knobModeLinear, "knob_mode", "linear" },
        { Menu::sensitivityMedium, "knob_sensitivity", "medium" },
        { Menu::sensitivityLow, "knob_sensitivity", "low" },
        { Menu::sensitivityNormal, "knob_sensitivity", "normal" },
        { Menu::sizeXS, "gui_size", "xs" },
        { Menu::sizeS, "gui_size", "s" },
        { Menu::sizeL, "gui_size", "l" },
        { Menu::sizeXL, "gui_size", "xl" },
        { Menu::sizeXXL, "gui_size", "xxl" },
        { Menu::sizeM, "gui_size", "m" },
    };

    openEditor();

    for (const auto& c : cases)
    {
        // Each choice differs from the previous one for its key, and the file is read back after
        // every call, so each row shows a write caused by that choice.
        menu().handleMenuResult (c.choice);
        const auto saved = OVL::SettingsFile::read (home.settingsFile());
        EXPECT_EQ (saved.getProperty (c.key, {}).toString(), c.word) << c.word;
    }
}

TEST_F (MenuTest, SettingEffects)
{
    openEditor();

    const std::pair<Menu::MenuChoice, int> sensitivities[] = {
        { Menu::sensitivityMedium, 290 }, { Menu::sensitivityLow, 370 }, { Menu::sensitivityNormal, 215 }
    };

    for (const auto& [choice, pixels] : sensitivities)
    {
        menu().setKnobSensitivity (choice);
        expectKnobs (juce::Slider::RotaryHorizontalVerticalDrag, pixels);
    }

    for (const auto& size : guiSizes)
    {
        SCOPED_TRACE (size.scale);
        menu().setUiSize (size.choice);
        expectDrawnAt (size);

        // The host's move and resize are undone, so the editor goes back to the origin at the
        // size's own dimensions.
        editor->setBounds (10, 20, 600, 400);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, size.width, size.height)) << "a host resize is undone";
    }

    menu().setKnobMode (Menu::knobModeCircular);
    // Switching the mode keeps the normal sensitivity of 215 pixels set at the end of the loop
    // above.
    expectKnobs (juce::Slider::Rotary, 215);
    menu().setKnobMode (Menu::knobModeLinear);
    expectKnobs (juce::Slider::RotaryHorizontalVerticalDrag, 215);
}

TEST_F (MenuTest, GuiSizeChoiceResizesEveryOpenEditor)
{
    openEditor();
    OVL::KT650Processor otherProcessor;
    auto other = std::make_unique<OVL::KT650Editor> (otherProcessor);

    // The choice is made in the second editor's menu, yet the first editor is the one checked.
    other->getMenu().handleMenuResult (Menu::sizeXXL);
    expectDrawnAt (guiSize (Menu::sizeXXL));
    EXPECT_EQ (menu().getUiSize(), Menu::sizeXXL) << "ticked in this window's menu too";

    // What this window writes next keeps the size chosen in the other one.
    menu().handleMenuResult (Menu::knobModeCircular);
    EXPECT_EQ (OVL::SettingsFile::read (home.settingsFile()).getProperty ("gui_size", {}).toString(), "xxl");

    // After the other editor is gone, this one must still resize from its own menu.
    other.reset();
    menu().handleMenuResult (Menu::sizeS);
    expectDrawnAt (guiSize (Menu::sizeS));
}

// The desktop's own scale, as GDK_SCALE states it (it takes precedence over what the X
// server says, so the case holds on any machine), multiplies the GUI size unless the host
// scales the editor itself.
TEST_F (MenuTest, DesktopScaleMultipliesTheGuiSizeUnlessTheHostScales)
{
    struct Case
    {
        const char* gdkScale; // nullptr: not set
        const char* guiSizeWord;
        Menu::MenuChoice guiSize;
        float hostScale;
        double drawnScale;
        juce::Rectangle<int> editorBounds;
        int hostWindowWidth; // the editor as the LV2 and VST3 wrappers measure it
    };

    const Case cases[] = {
        { nullptr, "m", Menu::sizeM, 1.0f, 1.0, { 0, 0, 1280, 883 }, 1280 },
        { "2", "m", Menu::sizeM, 1.0f, 2.0, { 0, 0, 2560, 1766 }, 2560 },
        { "2", "xs", Menu::sizeXS, 1.0f, 1.6, { 0, 0, 2048, 1413 }, 2048 },
        { "3", "xxl", Menu::sizeXXL, 1.0f, 6.0, { 0, 0, 7680, 5298 }, 7680 },
        { "two", "m", Menu::sizeM, 1.0f, 1.0, { 0, 0, 1280, 883 }, 1280 },
        { "2", "m", Menu::sizeM, 2.0f, 1.0, { 0, 0, 1280, 883 }, 2560 },
        { "2", "xl", Menu::sizeXL, 2.0f, 1.5, { 0, 0, 1920, 1325 }, 3840 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gdkScale) + " " + c.guiSizeWord + " host " + juce::String (c.hostScale));
        // Lives only for this iteration, so GDK_SCALE is restored or unset before the next case.
        // nullptr removes it.
        kt650test::ScopedEnvironmentVariable gdkScale ("GDK_SCALE", c.gdkScale);
        writeSettingsFile (juce::String (R"({"gui_size": ")") + c.guiSizeWord + "\"}");
        // Worked example: GDK_SCALE 2 with XS gives 2 * 0.8 = 1.6, so 2048 by ceil (1412.8) =
        // 1413. The word "two" is not a number and leaves the scale at 1.
        openEditor();

        // The host scale is applied after opening, as a host would do, and only when it is not 1.
        if (! juce::approximatelyEqual (c.hostScale, 1.0f))
            editor->setScaleFactor (c.hostScale);

        EXPECT_EQ (menu().getUiSize(), c.guiSize);
        EXPECT_DOUBLE_EQ (editor->getDrawnScale(), c.drawnScale);
        EXPECT_EQ (editor->getBounds(), c.editorBounds);
        EXPECT_EQ (editor->getBoundsInParent().getWidth(), c.hostWindowWidth);

        editor.reset();
    }
}

TEST_F (MenuTest, KnobModeLeavesVerticalSlidersAlone)
{
    openEditor();
    auto& knob = knobFor ("Floor");
    // Set by hand, so the mode change has a non-rotary knob to skip.
    knob.setSliderStyle (juce::Slider::LinearVertical);

    menu().setKnobMode (Menu::knobModeCircular);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (knobFor ("Bass").getSliderStyle(), juce::Slider::Rotary);
}

TEST_F (MenuTest, CircularKnobFollowsThePointerWhateverTheSensitivity)
{
    openEditor();
    menu().setKnobMode (Menu::knobModeCircular);
    auto& knob = knobFor ("Out vol");

    std::vector<float> reached;

    for (const auto sensitivity : { Menu::sensitivityNormal, Menu::sensitivityLow })
    {
        menu().setKnobSensitivity (sensitivity);
        // Reset before each drag so both sensitivities start from the middle value.
        parameter ("Out vol").setValueNotifyingHost (0.5f);
        // From straight up (the middle of the sweep) a quarter turn clockwise.
        kt650test::dragWithMouse (knob, { 48.0f, 8.0f }, { 88.0f, 48.0f });
        reached.push_back (plainValue ("Out vol"));
    }

    EXPECT_GT (reached[0], 0.6f);
    // Equal results show that sensitivity does not scale circular dragging.
    EXPECT_FLOAT_EQ (reached[0], reached[1]);
}

TEST_F (MenuTest, ChoosingCircularWithoutAFileWritesAllThreeInOrder)
{
    openEditor();
    ASSERT_FALSE (home.settingsFile().exists());

    menu().handleMenuResult (Menu::knobModeCircular);

    // Keys come in a fixed order with two-space indents and CR LF line ends, and with no line end
    // after the closing brace.
    EXPECT_EQ (kt650test::readBytes (home.settingsFile()),
               "{\r\n"
               "  \"knob_mode\": \"circular\",\r\n"
               "  \"knob_sensitivity\": \"normal\",\r\n"
               "  \"gui_size\": \"m\"\r\n"
               "}");
}

TEST_F (MenuTest, ChoosingTheTickedItemStillRewritesTheFile)
{
    writeSettingsFile (R"({"knob_mode": "linear", "junk": true})");
    openEditor();

    // Linear is already ticked, yet the file is rewritten. The unknown "junk" member is dropped
    // and the missing keys get their defaults.
    menu().handleMenuResult (Menu::knobModeLinear);
    EXPECT_EQ (kt650test::readBytes (home.settingsFile()),
               "{\r\n"
               "  \"knob_mode\": \"linear\",\r\n"
               "  \"knob_sensitivity\": \"normal\",\r\n"
               "  \"gui_size\": \"m\"\r\n"
               "}");
}

TEST_F (MenuTest, DismissingTheMenuWritesNothing)
{
    openEditor();
    // 0 is the result of a popup dismissed without a choice.
    menu().handleMenuResult (0);
    EXPECT_FALSE (home.settingsFile().exists());
}

TEST_F (MenuTest, ChoiceStillAppliesWhenTheFileCannotBeWritten)
{
    writeSettingsFile (R"({"knob_mode": "linear"})");
    const auto before = kt650test::readBytes (home.settingsFile());
    // A read-only folder blocks any new file in it. ScopedUnprivilegedUser below is needed because
    // root ignores the flag.
    ASSERT_TRUE (home.settingsFile().getParentDirectory().setReadOnly (true));
    openEditor();

    {
        kt650test::ScopedUnprivilegedUser nobody;
        menu().handleMenuResult (Menu::knobModeCircular);
    }

    expectKnobs (juce::Slider::Rotary, 215);
    EXPECT_EQ (kt650test::readBytes (home.settingsFile()), before) << "the old file survives";
}

TEST_F (MenuTest, MenuLayoutAndTicks)
{
    writeSettingsFile (R"({"knob_mode": "circular", "knob_sensitivity": "medium", "gui_size": "l"})");
    openEditor();

    struct Expected
    {
        const char* text;
        int itemId;           // 0 for a submenu or a separator
        bool separator;
        std::vector<std::pair<int, bool>> submenu; // item id, ticked
    };

    const Expected expected[] = {
        { "Knob Mode", 0, false, { { 1, false }, { 2, true } } },
        { "Knob Sensitivity", 0, false, { { 3, false }, { 4, true }, { 5, false } } },
        { "GUI Size", 0, false, { { 6, false }, { 7, false }, { 8, false }, { 9, true }, { 10, false }, { 11, false } } },
        { "", 0, true, {} },
        { "Check for Updates...", 12, false, {} },
        { "Open Manual...", 13, false, {} },
        { "About...", 14, false, {} },
        { "", 0, true, {} },
        { "Plugin/DAW Info...", 15, false, {} },
        { "Save Preset...", 16, false, {} },
    };

    // Indexed by item id. Index 0 is never used.
    const char* const submenuTexts[] = { "", "Linear", "Circular", "Normal", "Medium", "Low",
                                         "XS (80%)", "S (90%)", "M (100%)", "L (110%)", "XL (150%)", "XXL (200%)" };

    const auto popup = menu().createPopupMenu();
    juce::PopupMenu::MenuItemIterator items (popup);
    size_t position = 0;

    while (items.next())
    {
        // Stops before reading past the table when the menu has extra items.
        ASSERT_LT (position, std::size (expected));
        const auto& item = items.getItem();
        const auto& want = expected[position++];
        SCOPED_TRACE (want.text);

        EXPECT_EQ (item.isSeparator, want.separator);
        EXPECT_TRUE (item.isEnabled);

        if (want.separator)
            continue;

        EXPECT_EQ (item.text, want.text);
        EXPECT_EQ (item.itemID, want.itemId);
        EXPECT_EQ (item.subMenu != nullptr, ! want.submenu.empty());

        if (item.subMenu == nullptr)
            continue;

        juce::PopupMenu::MenuItemIterator subItems (*item.subMenu);
        size_t subPosition = 0;

        while (subItems.next())
        {
            ASSERT_LT (subPosition, want.submenu.size());
            const auto& [id, ticked] = want.submenu[subPosition++];
            EXPECT_EQ (subItems.getItem().itemID, id);
            EXPECT_EQ (subItems.getItem().text, submenuTexts[id]);
            EXPECT_EQ (subItems.getItem().isTicked, ticked) << submenuTexts[id];
        }

        EXPECT_EQ (subPosition, want.submenu.size());
    }

    // Fails when the menu has fewer items than expected.
    EXPECT_EQ (position, std::size (expected));
}

TEST_F (MenuTest, AboutItemBringsTheAboutPanelForward)
{
    openEditor();
    menu().handleMenuResult (Menu::showAbout);
    // The last child is painted on top, so being last means the About panel is in front.
    EXPECT_EQ (editor->getContent().getChildren().getLast(), &editor->getAbout());
}
} // namespace
