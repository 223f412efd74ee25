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
    foreach(dependency IN LISTS ARG_DEPENDS)
        if(TARGET ${dependency})
            target_link_libraries(${target} PUBLIC ${dependency})
        endif()
    endforeach()
endfunction()
