# qo_add_header_check(<target> LAYERS <folder>...)
#
# A target that compiles every header of each layer on its own and, per layer, all of its
# headers in one translation unit: a header that needs an include it does not name fails on its
# own, and two headers that define one thing twice (or clash otherwise) fail together. Nothing
# links it; building it is the check. Every compile of it includes the JUCE modules through one
# precompiled header, so a header's own compile costs what its project includes cost.
function(qo_add_header_check target)
    cmake_parse_arguments(ARG "" "" "LAYERS" ${ARGN})
    set(sources)
    foreach(folder IN LISTS ARG_LAYERS)
        if(NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
            continue()
        endif()
        file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
        list(SORT headers)
        set(together "// Generated: every header of ${folder}/ in one translation unit.\n")
        foreach(header IN LISTS headers)
            string(APPEND together "#include \"${header}\"\n")
            string(REGEX REPLACE "\\.h$" ".cpp" alone "${header}")
            set(path "${CMAKE_BINARY_DIR}/header-check/alone/${alone}")
            file(CONFIGURE OUTPUT "${path}" CONTENT "// Generated: one header on its own.\n#include \"${header}\"\n")
            list(APPEND sources "${path}")
        endforeach()
        set(path "${CMAKE_BINARY_DIR}/header-check/together/${folder}.cpp")
        file(CONFIGURE OUTPUT "${path}" CONTENT "${together}")
        list(APPEND sources "${path}")
    endforeach()
    add_library(${target} OBJECT ${sources})
    target_link_libraries(${target} PRIVATE qo_desktop qo_mcp)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    qo_own_warnings(${target})
    target_precompile_headers(${target} PRIVATE
        <juce_audio_basics/juce_audio_basics.h>
        <juce_audio_devices/juce_audio_devices.h>
        <juce_audio_formats/juce_audio_formats.h>
        <juce_audio_processors/juce_audio_processors.h>
        <juce_core/juce_core.h>
        <juce_data_structures/juce_data_structures.h>
        <juce_dsp/juce_dsp.h>
        <juce_events/juce_events.h>
        <juce_graphics/juce_graphics.h>
        <juce_gui_basics/juce_gui_basics.h>
        <juce_gui_extra/juce_gui_extra.h>)
endfunction()
