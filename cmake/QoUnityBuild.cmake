# Batched compiles. Most of a source file's compile time is parsing the JUCE
# (and GoogleTest) headers it includes, several seconds each; a batch of sixteen
# files of one folder parses them once. A batch is a generated source that
# includes its files by their path from the repository root, so the generated
# text is the same in every clone and the shared ccache still serves a clone
# in another folder. Batches are made per folder, so a file added to one folder
# changes no other folder's batches. A folder of a few files would cost a whole
# compile of the headers for little: the small folders of one parent folder
# share batches instead, so a file added to one of them changes only that
# parent's shared batches.
#
# Files of a batch share one translation unit: helpers in unnamed namespaces
# must not share a name with another file's of the same folder.
#
# Sixteen rather than eight: the headers and the code their templates
# instantiate in every batch outweigh most files' own code. A library's batch
# of sixteen takes 13.8 s of CPU on average against 11.5 s for one of eight, a
# test program's 24.3 s against 17.9 s (the cost of a rebuild after one file
# changed), while a cold build compiles 148 batches instead of 238 and spends
# about a quarter less CPU on them.
option(QO_UNITY_BUILD "Compile the sources of each folder in batches" ON)
set(QO_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per batch of a batched compile")
# A build folder configured while the default was eight moves to sixteen once, so every build
# batches the same files together and a clash of two files' helpers shows in each of them; a
# size chosen with -D afterwards stays.
if(NOT DEFINED CACHE{QO_UNITY_BATCH_SIZE_FOLLOWS_SIXTEEN} AND EXISTS "${CMAKE_BINARY_DIR}/CMakeCache.txt"
   AND QO_UNITY_BATCH_SIZE EQUAL 8)
    set_property(CACHE QO_UNITY_BATCH_SIZE PROPERTY VALUE 16)
endif()
set(QO_UNITY_BATCH_SIZE_FOLLOWS_SIXTEEN ON CACHE INTERNAL "Build folders of the default eight moved to sixteen")
# A folder with at most this many sources shares batches with its parent folder's other small folders.
set(QO_UNITY_SMALL_FOLDER 5)

# qo_unity_sources(<out-var> <target> <sources...>)
# Sets <out-var> to the batches that compile the sources, to give <target> instead
# of them (a source may belong to more than one target: it is not marked).
function(qo_unity_sources out target)
    if(NOT QO_UNITY_BUILD)
        set(${out} ${ARGN} PARENT_SCOPE)
        return()
    endif()
    # Each source's batch group: its folder, or for a small folder "<parent>/+", shared with the
    # parent's other small folders. Sorting "<group>|<path>" keeps each group's files together.
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
        get_filename_component(source_folder "${relative}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "size_${source_folder}" key)
        if(NOT DEFINED ${key})
            set(${key} 0)
        endif()
        math(EXPR ${key} "${${key}} + 1")
    endforeach()
    set(sources)
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
        get_filename_component(source_folder "${relative}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "size_${source_folder}" key)
        set(group "${source_folder}")
        if(${key} LESS_EQUAL QO_UNITY_SMALL_FOLDER)
            get_filename_component(parent "${source_folder}" DIRECTORY)
            set(group "${parent}/+")
        endif()
        list(APPEND sources "${group}|${relative}")
    endforeach()
    list(SORT sources)
    set(batches)
    set(folder "")
    set(content "")
    set(count 0)
    set(index 0)
    foreach(entry IN LISTS sources)
        string(FIND "${entry}" "|" bar)
        string(SUBSTRING "${entry}" 0 ${bar} source_folder)
        math(EXPR bar "${bar} + 1")
        string(SUBSTRING "${entry}" ${bar} -1 relative)
        if(count GREATER 0 AND (count EQUAL QO_UNITY_BATCH_SIZE OR NOT source_folder STREQUAL folder))
            _qo_write_unity_batch(batch "${target}" "${folder}" ${index} "${content}")
            list(APPEND batches "${batch}")
            math(EXPR index "${index} + 1")
            set(content "")
            set(count 0)
        endif()
        if(NOT source_folder STREQUAL folder)
            set(index 0)
        endif()
        set(folder "${source_folder}")
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
    endforeach()
    if(count GREATER 0)
        _qo_write_unity_batch(batch "${target}" "${folder}" ${index} "${content}")
        list(APPEND batches "${batch}")
    endif()
    set(${out} ${batches} PARENT_SCOPE)
endfunction()

# Writes one batch (only when its text changed, so an unchanged batch is not rebuilt).
function(_qo_write_unity_batch out target folder index content)
    string(REPLACE "/+" "_small" name "${folder}")
    string(REPLACE "/" "_" name "${name}")
    string(REGEX REPLACE "^_" "" name "${name}")
    set(path "${CMAKE_BINARY_DIR}/batches/${target}/${name}_${index}.cpp")
    file(CONFIGURE OUTPUT "${path}" CONTENT "// Generated: one batched compile.\n${content}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()
