# Corrects the dsp.ttl that JUCE 7.0.5 writes into an LV2 bundle; runs after JUCE's own
# step (see source/CMakeLists.txt):
#   cmake -D BUNDLE=path/to/X.lv2 -D PLUGIN_CLASS=DelayPlugin -P CorrectLv2Metadata.cmake
# Text that is already right is left alone, so the step may run twice.

cmake_minimum_required(VERSION 3.22)

if(NOT BUNDLE OR NOT PLUGIN_CLASS)
    message(FATAL_ERROR "usage: cmake -D BUNDLE=<bundle> -D PLUGIN_CLASS=<lv2 class> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(dsp_ttl "${BUNDLE}/dsp.ttl")
file(READ "${dsp_ttl}" original)

# The plug-in's class, by which hosts file it; JUCE writes only lv2:Plugin. (Parameters
# are "a lv2:Parameter", so only the plug-in's own description matches.)
string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:${PLUGIN_CLASS} ;\n" ttl "${original}")

# The author's e-mail as a mailto: IRI: written bare, it is a relative IRI, which hosts
# resolve to a file inside the bundle.
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" ttl "${ttl}")

# The values of scale points. JUCE gives the i-th of n points the normalised value
# i / (n - 1), but a host sends, and the plug-in reads, the plain value: for a choice,
# its index. The i-th point gets minimum + i, which needs a range of n - 1 whole steps.
set(corrected "")
set(rest "${ttl}")
while(NOT rest STREQUAL "")
    # One description at a time; blank lines separate them.
    string(FIND "${rest}" "\n\n" end)
    if(end EQUAL -1)
        set(block "${rest}")
        set(rest "")
    else()
        math(EXPR end "${end} + 2")
        string(SUBSTRING "${rest}" 0 ${end} block)
        string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()

    if(block MATCHES "lv2:scalePoint")
        string(REGEX MATCH "^[^\n]*" name "${block}")
        string(REGEX MATCH "lv2:minimum -?[0-9]+[ \t]" minimum "${block}")
        string(REGEX MATCH "lv2:maximum -?[0-9]+[ \t]" maximum "${block}")
        if(NOT minimum OR NOT maximum)
            message(FATAL_ERROR "${dsp_ttl}: ${name} has scale points but no whole-number range")
        endif()
        string(REGEX REPLACE "lv2:minimum (-?[0-9]+).*" "\\1" minimum "${minimum}")
        string(REGEX REPLACE "lv2:maximum (-?[0-9]+).*" "\\1" maximum "${maximum}")

        set(points "")
        set(count 0)
        while(TRUE)
            string(FIND "${block}" "rdf:value " at)
            if(at EQUAL -1)
                break()
            endif()
            math(EXPR at "${at} + 10")
            math(EXPR value "${minimum} + ${count}")
            string(SUBSTRING "${block}" 0 ${at} before)
            string(SUBSTRING "${block}" ${at} -1 block)
            string(FIND "${block}" " ;" value_end)
            string(SUBSTRING "${block}" ${value_end} -1 block)
            string(APPEND points "${before}${value}")
            math(EXPR count "${count} + 1")
        endwhile()
        string(PREPEND block "${points}")

        math(EXPR steps "${maximum} - ${minimum} + 1")
        if(NOT count EQUAL steps)
            message(FATAL_ERROR "${dsp_ttl}: ${name} has ${count} scale points for ${steps} values")
        endif()
    endif()

    string(APPEND corrected "${block}")
endwhile()

if(NOT corrected STREQUAL original)
    file(WRITE "${dsp_ttl}" "${corrected}")
endif()
