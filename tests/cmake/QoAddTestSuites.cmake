# Run after a test program is built (cmake -P): lists its tests and writes the CTest file that
# registers them. Each GoogleTest suite (a fixture or a TEST group) is one CTest test that runs
# the whole suite in one process: a process start, a JUCE start and a window system connection
# per suite rather than per test. Suites whose tests need a process of their own (they start
# the real application or servers, or stand in each other's way) are registered test by test.
#
# Variables:
#   TEST_EXECUTABLE   the test program
#   CTEST_FILE        the CTest file to write
#   TEST_PROPERTIES   properties of every test: name|value pairs joined by '|'
#   ISOLATED          a regular expression of the suites registered test by test
#   LOCKED            a regular expression of the tests (Suite.Test) that take LOCK whole
#   LOCK              a resource of the build's resource file (tests/cmake/ctest-resources.json)
#                     with LOCK_SLOTS slots: the tests matching LOCKED take every slot; the JACK
#                     suites' tests, which start the real application, take one each
#   LOCK_SLOTS        the number of LOCK's slots
#   LONG              a regular expression of the suites whose tests play a whole session
#                     through: their time limit is 900 s instead of the test command's
#   JACK              a regular expression of the suites whose tests start private JACK servers:
#                     each of their CTest tests takes one of the "jack_servers" resource's slots

if(NOT EXISTS "${TEST_EXECUTABLE}")
    message(FATAL_ERROR "No test program at ${TEST_EXECUTABLE}")
endif()

execute_process(
    COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

set(script "")
set(suite "")
set(suite_tests "")
set(suite_locked FALSE)

# Writes one registration: `name` runs the program with `filter`, with the common properties
# and, when `locked`, the lock.
string(REPLACE "|" ";" common_properties "${TEST_PROPERTIES}")

function(qo_register name filter locked)
    set(properties ${common_properties})
    if(LONG AND "${filter}" MATCHES "${LONG}")
        list(APPEND properties TIMEOUT 900)
    endif()
    # A real application may bind one port of a shared range (its tool server); a test that
    # needs the range's first ports free waits until no application runs, and none starts
    # while it runs.
    if(JACK AND "${filter}" MATCHES "${JACK}")
        set(group "jack_servers:1")
        if(LOCK)
            string(APPEND group ",${LOCK}:1")
        endif()
        list(APPEND properties RESOURCE_GROUPS "${group}")
    elseif(locked AND LOCK)
        list(APPEND properties RESOURCE_GROUPS "${LOCK}:${LOCK_SLOTS}")
    endif()
    set(quoted "")
    foreach(item IN LISTS properties)
        string(APPEND quoted " [==[${item}]==]")
    endforeach()
    string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES${quoted})\n")
    set(script "${script}" PARENT_SCOPE)
endfunction()

# Registers the suite gathered so far.
macro(qo_flush_suite)
    if(NOT suite STREQUAL "")
        if(suite MATCHES "${ISOLATED}")
            foreach(test IN LISTS suite_tests)
                set(locked FALSE)
                if(LOCKED AND "${suite}.${test}" MATCHES "${LOCKED}")
                    set(locked TRUE)
                endif()
                qo_register("${suite}.${test}" "${suite}.${test}" ${locked})
            endforeach()
        else()
            qo_register("${suite}" "${suite}.*" ${suite_locked})
        endif()
    endif()
    set(suite_tests "")
    set(suite_locked FALSE)
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^Running main")
        continue()
    endif()
    # Comments of typed and value-parameterised tests follow a '#'.
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(NOT line MATCHES "^ ")
        qo_flush_suite()
        string(REGEX REPLACE "\\.$" "" suite "${line}")
    else()
        string(STRIP "${line}" test)
        if(test MATCHES "^DISABLED_")
            continue()
        endif()
        list(APPEND suite_tests "${test}")
        if(LOCKED AND "${suite}.${test}" MATCHES "${LOCKED}")
            set(suite_locked TRUE)
        endif()
    endif()
endforeach()
qo_flush_suite()

file(WRITE "${CTEST_FILE}" "${script}")
