# JUCE settings shared by the plug-in and by our own JUCE-based tools.

find_package(PkgConfig REQUIRED)

# Debian builds JUCE without its bundled codec and image libraries: use the system's.
pkg_check_modules(KT650_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    zlib flac vorbis vorbisenc vorbisfile ogg libpng libjpeg)

# Compile definitions every JUCE target of this project uses.
set(KT650_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Warnings that JUCE's own headers flood GCC 12 with; our code stays on JUCE's recommended set.
add_library(kt650_warning_flags INTERFACE)
target_link_libraries(kt650_warning_flags INTERFACE juce::juce_recommended_warning_flags)
# -Wpsabi notes that 256-bit vectors pass differently with and without AVX: our lane
# helpers are always inlined into their kernels, so no such value crosses a call.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kt650_warning_flags INTERFACE -Wno-dangling-pointer -Wno-psabi)
endif()

# One static build of the JUCE modules for our console tools (art generator, impulse
# response viewer, plug-in host checks), so each tool does not compile JUCE again.
function(kt650_add_tools_juce_library)
    if(TARGET kt650_tools_juce)
        return()
    endif()
    add_library(kt650_tools_juce STATIC)
    target_link_libraries(kt650_tools_juce
        PRIVATE
            juce::juce_core juce::juce_events juce::juce_data_structures
            juce::juce_graphics juce::juce_gui_basics
            juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags
            PkgConfig::KT650_SYSTEM_CODECS)
    target_compile_definitions(kt650_tools_juce
        PUBLIC
            ${KT650_JUCE_DEFINITIONS}
            JUCE_STANDALONE_APPLICATION=1
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_LV2=1
            JUCE_USE_XRANDR=1
        INTERFACE
            $<TARGET_PROPERTY:kt650_tools_juce,COMPILE_DEFINITIONS>)
    target_include_directories(kt650_tools_juce
        INTERFACE $<TARGET_PROPERTY:kt650_tools_juce,INCLUDE_DIRECTORIES>)
    set_target_properties(kt650_tools_juce PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()
