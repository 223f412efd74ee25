# The project's own sources may print no warning: the test command turns every warning in them
# into an error, so a new one fails the run instead of hiding among others. JUCE's own code
# (compiled in qo_juce and the plug-in fixtures' JUCE library) is not ours and keeps its warnings.
option(QO_WARNINGS_AS_ERRORS "Fail a compile of the project's own sources on any warning" OFF)

# qo_own_warnings(<target>) applies the rule to every source of a target of ours.
function(qo_own_warnings target)
    if(QO_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# qo_own_source_warnings(<sources...>) applies it to our sources in a target JUCE adds its own to.
function(qo_own_source_warnings)
    if(QO_WARNINGS_AS_ERRORS)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Werror)
    endif()
endfunction()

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
    qo_unity_sources(sources ${target} ${sources})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    qo_own_warnings(${target})
    foreach(dependency IN LISTS ARG_DEPENDS)
        if(TARGET ${dependency})
            target_link_libraries(${target} PUBLIC ${dependency})
        endif()
    endforeach()
endfunction()

# qo_require_juce_modules(<folder> <modules...>)
# Fails the configuration when a source or header under <folder> includes a JUCE module other
# than those named: a layer that promises to need only juce_core keeps that promise.
function(qo_require_juce_modules folder)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]juce_[a-z_]+/")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "juce_[a-z_]+/" module "${line}")
            string(REPLACE "/" "" module "${module}")
            if(NOT module IN_LIST ARGN)
                message(FATAL_ERROR "${file} includes ${module}; ${folder}/ may include only: ${ARGN}")
            endif()
        endforeach()
    endforeach()
endfunction()
