/*
 * Builds and handles the editor's settings popup and keeps the three editor settings. Two tables,
 * one per setting and one per choice, drive the menu items, the file words and the applied
 * amounts. Each Menu registers in a process-wide list so a size change reaches every open editor.
 * A pick runs asynchronously: setting choices go through applyChoice and are saved at once, and
 * other items dispatch to the editor or PluginInfo. applySavedSettings reads the file once and
 * applies all three settings through the same setters.
 */
#include "framework/gui/Menu.h"

#include "framework/base_processor/BaseProcessor.h"
#include "framework/gui/BaseEditor.h"
#include "framework/gui/PluginInfo.h"
#include "framework/gui/PresetExport.h"
#include "framework/gui/SettingsFile.h"

#include <algorithm>
#include <vector>

namespace OVL
{
namespace
{
// Each value is also an index into settingInfos and into the current[] array in createPopupMenu,
// so the order must match both.
enum class Setting
{
    knobMode,
    knobSensitivity,
    uiSize
};

struct SettingInfo
{
    Setting setting;
    const char* submenuTitle;
    const char* key; // in the settings file
    Menu::MenuChoice defaultChoice;
};

// Listed in Setting order, which is also the order of the submenus.
constexpr SettingInfo settingInfos[] = {
    { Setting::knobMode, "Knob Mode", "knob_mode", Menu::knobModeLinear },
    { Setting::knobSensitivity, "Knob Sensitivity", "knob_sensitivity", Menu::sensitivityNormal },
    { Setting::uiSize, "GUI Size", "gui_size", Menu::sizeM },
};

// Every choice of the three settings: its menu text, its word in the settings file and
// what it sets: pixels of drag for a full turn, or the scale of the whole interface.
struct Choice
{
    Menu::MenuChoice choice;
    Setting setting;
    const char* menuText;
    const char* fileValue;
    double amount;
};

// Each choice number appears once, and the order within a setting is the order of its submenu
// items.
constexpr Choice choices[] = {
    { Menu::knobModeLinear, Setting::knobMode, "Linear", "linear", 0.0 },
    { Menu::knobModeCircular, Setting::knobMode, "Circular", "circular", 0.0 },
    { Menu::sensitivityNormal, Setting::knobSensitivity, "Normal", "normal", 215.0 },
    { Menu::sensitivityMedium, Setting::knobSensitivity, "Medium", "medium", 290.0 },
    { Menu::sensitivityLow, Setting::knobSensitivity, "Low", "low", 370.0 },
    { Menu::sizeXS, Setting::uiSize, "XS (80%)", "xs", 0.8 },
    { Menu::sizeS, Setting::uiSize, "S (90%)", "s", 0.9 },
    { Menu::sizeM, Setting::uiSize, "M (100%)", "m", 1.0 },
    { Menu::sizeL, Setting::uiSize, "L (110%)", "l", 1.1 },
    { Menu::sizeXL, Setting::uiSize, "XL (150%)", "xl", 1.5 },
    { Menu::sizeXXL, Setting::uiSize, "XXL (200%)", "xxl", 2.0 },
};

// Returns null for the non-setting items such as checkForUpdates, and for 0, the dismissed-menu
// result.
const Choice* findChoice (int choice)
{
    for (const auto& c : choices)
        if (c.choice == choice)
            return &c;

    return nullptr;
}

const SettingInfo& infoFor (Setting setting)
{
    // Valid only while settingInfos lists the settings in enum order.
    return settingInfos[(size_t) setting];
}

// Every open editor's menu: the GUI size is one setting for all windows of the plug-in
// in a process, as the settings file is one for all of them.
std::vector<Menu*>& openMenus()
{
    // Created on first use and shared by every Menu in the process.
    static std::vector<Menu*> menus;
    return menus;
}

// The choice a settings file asks for; an unknown word (compared case-sensitively),
// a missing member or no object at all give the default.
Menu::MenuChoice choiceFromFile (Setting setting, const juce::var& file)
{
    const auto& info = infoFor (setting);
    // A missing key or a file that is not an object yields an empty word, which no entry in
    // choices matches.
    const auto word = file.getProperty (info.key, {}).toString();

    for (const auto& c : choices)
        if (c.setting == setting && word == c.fileValue)
            return c.choice;

    return info.defaultChoice;
}
} // namespace

Menu::Menu (BaseEditor& owner)
    : editor (owner),
      settings (new juce::DynamicObject()),
      settingsPath (SettingsFile::defaultPath())
{
    // Registration lets applyChoice resize every open editor for a size change.
    openMenus().push_back (this);
}

Menu::~Menu()
{
    auto& menus = openMenus();
    // Removes this menu's pointer wherever it occurs, so a closed editor is never resized.
    menus.erase (std::remove (menus.begin(), menus.end(), this), menus.end());
}

juce::PopupMenu Menu::createPopupMenu() const
{
    // Indexed by the Setting value, so each submenu can tick its current choice.
    const MenuChoice current[] = { knobMode, knobSensitivity, uiSize };
    juce::PopupMenu menu;

    for (const auto& info : settingInfos)
    {
        juce::PopupMenu submenu;

        for (const auto& c : choices)
            if (c.setting == info.setting)
                submenu.addItem (c.choice, c.menuText, true, c.choice == current[(size_t) info.setting]);

        menu.addSubMenu (info.submenuTitle, submenu);
    }

    menu.addSeparator();
    menu.addItem (checkForUpdates, "Check for Updates...");
    menu.addItem (openManual, "Open Manual...");
    menu.addItem (showAbout, "About...");
    menu.addSeparator();
    menu.addItem (showPluginInfo, "Plugin/DAW Info...");
    menu.addItem (exportPreset, "Save Preset...");
    return menu;
}

void Menu::show()
{
    // At the mouse, drawn at the scale of the panel. The window may close while the
    // menu is open: then the pick goes nowhere.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&editor.getContent()).withMousePosition();
    // Only a safe pointer to the editor is captured, not this menu; if the editor is gone when the
    // pick arrives, the result is dropped.
    createPopupMenu().showMenuAsync (options,
                                     [safeEditor = juce::Component::SafePointer<BaseEditor> (&editor)] (int result)
                                     {
                                         if (auto* e = safeEditor.getComponent())
                                             e->getMenu().handleMenuResult (result);
                                     });
}

void Menu::handleMenuResult (int result)
{
    // A setting pick is applied and written to the file immediately; every other item falls
    // through to the switch.
    if (const auto* choice = findChoice (result))
    {
        applyChoice (choice->choice);
        saveSettings();
        return;
    }

    switch (result)
    {
        case checkForUpdates: PluginInfo::openAccountPage(); break;
        case openManual: PluginInfo::openManual(); break;
        case showAbout: editor.showAbout(); break;
        case showPluginInfo: PluginInfo::showInfoBox (editor.getProcessor(), &editor); break;
        case exportPreset: launchPresetChooser(); break;
        default: break;
    }
}

void Menu::applyChoice (MenuChoice choice)
{
    const auto* c = findChoice (choice);

    if (c == nullptr)
        return;

    switch (c->setting)
    {
        case Setting::knobMode:
        {
            knobMode = choice;
            const auto style = choice == knobModeCircular ? juce::Slider::Rotary : juce::Slider::RotaryHorizontalVerticalDrag;

            for (auto* knob : editor.getKnobs())
                if (knob->getSliderStyle() != juce::Slider::LinearVertical && knob->getSliderStyle() != style)
                    knob->setSliderStyle (style);
            break;
        }
        case Setting::knobSensitivity:
            knobSensitivity = choice;

            for (auto* knob : editor.getKnobs())
                knob->setMouseDragSensitivity ((int) c->amount);
            break;
        case Setting::uiSize:
            // Every open menu records the size and resizes its own editor, e.g. by 1.1 for L, then
            // the method returns so the shared line below is skipped.
            for (auto* menu : openMenus())
            {
                menu->uiSize = choice;
                menu->settings->setProperty (infoFor (c->setting).key, c->fileValue);
                menu->editor.setGuiSize (c->amount);
            }
            return;
    }

    // Records the file word under the setting's key, e.g. "circular" under "knob_mode".
    settings->setProperty (infoFor (c->setting).key, c->fileValue);
}

void Menu::setKnobMode (MenuChoice choice)
{
    // The check runs only in debug builds; in release any known choice is applied to whichever
    // setting owns it.
    jassert (findChoice (choice) != nullptr && findChoice (choice)->setting == Setting::knobMode);
    applyChoice (choice);
}

void Menu::setKnobSensitivity (MenuChoice choice)
{
    jassert (findChoice (choice) != nullptr && findChoice (choice)->setting == Setting::knobSensitivity);
    applyChoice (choice);
}

void Menu::setUiSize (MenuChoice choice)
{
    jassert (findChoice (choice) != nullptr && findChoice (choice)->setting == Setting::uiSize);
    applyChoice (choice);
}

void Menu::applySavedSettings()
{
    // A missing or unusable file reads as a void var, which makes choiceFromFile return each
    // default.
    const auto file = SettingsFile::read (juce::File (settingsPath));

    setKnobMode (choiceFromFile (Setting::knobMode, file));
    setKnobSensitivity (choiceFromFile (Setting::knobSensitivity, file));
    // The size is applied last, and it resizes every open editor, not only this one.
    setUiSize (choiceFromFile (Setting::uiSize, file));
}

void Menu::saveSettings()
{
    // Writes only this menu's settings object; a size choice has already been copied into every
    // menu's object.
    SettingsFile::write (juce::File (settingsPath), juce::var (settings.get()));
}

void Menu::launchPresetChooser()
{
    // Kept as a member so the chooser outlives the asynchronous dialog; a new launch destroys any
    // previous chooser.
    presetChooser = std::make_unique<juce::FileChooser> ("Save Preset...",
                                                         juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                         "*.h",
                                                         true);

    const auto flags = juce::FileBrowserComponent::saveMode
                     | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;

    // The callback captures this, so it relies on the menu still existing when the dialog
    // completes.
    presetChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser) { savePreset (chooser); });
}

void Menu::savePreset (const juce::FileChooser& chooser)
{
    // A cancelled dialog yields an empty File, which PresetExport::write refuses without writing.
    PresetExport::write (chooser.getResult(),
                         PresetExport::buildText (editor.getKnobs(), editor.getToggles(), editor.getProcessor().parameters));
}
} // namespace OVL
