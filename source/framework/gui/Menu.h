#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace OVL
{
class BaseEditor;

// The editor's settings menu and the keeper of the user's editor settings: knob mode,
// knob sensitivity and interface size, shared by all instances through one settings
// file. It also leads to the maker's pages, the manual, the About panel, the
// information box and the preset export.
class Menu
{
public:
    // Item numbers of the menu; the setters take the same values.
    enum MenuChoice
    {
        knobModeLinear = 1,
        knobModeCircular,
        sensitivityNormal,
        sensitivityMedium,
        sensitivityLow,
        sizeXS,
        sizeS,
        sizeM,
        sizeL,
        sizeXL,
        sizeXXL,
        checkForUpdates,
        openManual,
        showAbout,
        showPluginInfo,
        exportPreset
    };

    explicit Menu (BaseEditor& owner);
    virtual ~Menu();

    // The menu as it would be shown now, the current choices ticked.
    juce::PopupMenu createPopupMenu() const;

    // Shows the menu at the mouse and returns at once; the pick is handled later.
    void show();

    // What picking an item does. 0 (the menu was dismissed) does nothing.
    void handleMenuResult (int result);

    // Store a choice, apply it to this editor (or, for the size, to every open editor
    // of the plug-in) and record it in the settings. They do not write the file.
    void setKnobMode (MenuChoice choice);
    void setKnobSensitivity (MenuChoice choice);
    void setUiSize (MenuChoice choice);

    MenuChoice getKnobMode() const { return knobMode; }
    MenuChoice getKnobSensitivity() const { return knobSensitivity; }
    MenuChoice getUiSize() const { return uiSize; }

    // Reads the settings file and applies all three settings; anything missing or
    // unrecognised gives linear knobs, normal sensitivity and 100 %. Never writes.
    void applySavedSettings();

    // Writes the current settings to the settings file; a failure keeps the old file.
    void saveSettings();

    // Completion of the "Save Preset..." dialog: writes the panel's settings to the
    // chosen file, or nothing when the dialog was cancelled.
    void savePreset (const juce::FileChooser& chooser);

    const juce::String& getSettingsPath() const { return settingsPath; }
    const juce::DynamicObject& getSettings() const { return *settings; }

private:
    void applyChoice (MenuChoice choice);
    void launchPresetChooser();

    BaseEditor& editor;
    MenuChoice knobMode = knobModeLinear;
    MenuChoice knobSensitivity = sensitivityNormal;
    MenuChoice uiSize = sizeM;
    const juce::DynamicObject::Ptr settings;
    const juce::String settingsPath;
    std::unique_ptr<juce::FileChooser> presetChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Menu)
};
} // namespace OVL
