# qo_add_layer(<target> <folder> [DEPENDS targets...] [EXCLUDE path-prefixes...])
#
# Builds one layer library from every .cpp under its folder. Headers sit beside
# their sources and are included from the repository root
# (#include "sequencer/TickRules.h").
function(qo_add_layer target folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        RELATIVE "${PROJECT_SOURCE_DIR}"
        "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    foreach(prefix IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${prefix}")
    endforeach()
    if(NOT sources)
        # A layer with no code yet has no target yet.
        return()
    endif()
    list(TRANSFORM sources PREPEND "${PROJECT_SOURCE_DIR}/")
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    foreach(dependency IN LISTS ARG_DEPENDS)
        if(TARGET ${dependency})
            target_link_libraries(${target} PUBLIC ${dependency})
        endif()
    endforeach()
endfunction()

# qo_precompile_headers(<target> <set>)
#
# The JUCE module headers dominate the compile time of almost every file (most of a
# debug compile is spent parsing them): a target's files get them from one precompiled
# header instead. Each set holds what the files of a layer use and may use:
#   core  - JUCE's core and message thread
#   audio - and JUCE's audio buffers and file formats
#   gui   - and JUCE's graphics and components
# and a few standard headers every layer uses. TESTS adds GoogleTest.
option(QO_PRECOMPILED_HEADERS "Precompile the JUCE headers of each target" ON)

set(qo_pch_core <algorithm> <functional> <map> <memory> <optional> <string> <vector>
                <juce_core/juce_core.h> <juce_events/juce_events.h>)
set(qo_pch_audio ${qo_pch_core} <juce_audio_basics/juce_audio_basics.h> <juce_audio_formats/juce_audio_formats.h>)
set(qo_pch_gui ${qo_pch_audio} <juce_gui_basics/juce_gui_basics.h>)

function(qo_precompile_headers target set)
    cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
    if(NOT QO_PRECOMPILED_HEADERS OR NOT TARGET ${target})
        return()
    endif()
    set(headers ${qo_pch_${set}})
    if(ARG_TESTS)
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
