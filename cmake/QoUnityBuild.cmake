# Batched compiles. Most of a source file's compile time is parsing the JUCE
# (and GoogleTest) headers it includes, several seconds each; a batch of eight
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
option(QO_UNITY_BUILD "Compile the sources of each folder in batches" ON)
set(QO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per batch of a batched compile")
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
