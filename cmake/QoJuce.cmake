# The JUCE modules are compiled exactly once, into the static library qo_juce,
# which carries the project-wide JUCE options to everything that links it.

add_library(qo_juce STATIC)

target_link_libraries(qo_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_warning_flags)

# JUCE's recommended configuration flags would add "-g -O0" to Debug compiles after, and so
# over, the debug information level the build scripts choose (line tables: -g1); only the
# optimisation levels are kept.
target_compile_options(qo_juce PUBLIC $<$<CONFIG:Debug>:-O0> $<$<CONFIG:Release>:-O3>)
# JUCE 7's network code still asks curl for a length through a call newer curl marks deprecated:
# that warning is JUCE's to mend, and only JUCE's own sources compile here (PRIVATE).
target_compile_options(qo_juce PRIVATE -Wno-deprecated-declarations)
# GCC 12's optimiser takes the listener list's iterator, which the list forgets before its loop
# returns, for a dangling pointer (optimised builds only): JUCE's code, not a fault.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(qo_juce PRIVATE -Wno-dangling-pointer)
endif()

set(qo_juce_definitions
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_AU=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STANDALONE_APPLICATION=1
        # JACK (PipeWire serves it too) beside ALSA; JUCE loads libjack when it runs.
        JUCE_JACK=1
        "JUCE_JACK_CLIENT_NAME=\"QO Studio\""
        # Test programs drive dialogs through modal loops; the library is built
        # once for the application and the tests, so the switch is on for both.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_compile_definitions(qo_juce
    PUBLIC
        ${qo_juce_definitions}
    INTERFACE
        $<TARGET_PROPERTY:qo_juce,COMPILE_DEFINITIONS>)

target_include_directories(qo_juce
    INTERFACE
        $<TARGET_PROPERTY:qo_juce,INCLUDE_DIRECTORIES>)

# Debian's JUCE does not bundle the codecs or curl; link the system ones.
pkg_check_modules(QO_SYSTEM_AUDIO REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libcurl alsa freetype2 fontconfig
    libpng libjpeg zlib)
target_link_libraries(qo_juce PUBLIC PkgConfig::QO_SYSTEM_AUDIO)

set_target_properties(qo_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# juce_core alone, with the same settings, for programs that must stand apart from the
# application's code and link nothing else of JUCE (the transfer tests' fake phone). Built only
# when such a program asks for it.
# It needs no web client, so it does without curl.
set(qo_juce_core_definitions ${qo_juce_definitions})
list(REMOVE_ITEM qo_juce_core_definitions JUCE_USE_CURL=1)
list(APPEND qo_juce_core_definitions JUCE_USE_CURL=0)
add_library(qo_juce_core STATIC EXCLUDE_FROM_ALL)
target_link_libraries(qo_juce_core PRIVATE juce::juce_core)
target_compile_options(qo_juce_core PUBLIC $<$<CONFIG:Debug>:-O0> $<$<CONFIG:Release>:-O3>)
target_compile_definitions(qo_juce_core
    PUBLIC
        ${qo_juce_core_definitions}
    INTERFACE
        $<TARGET_PROPERTY:qo_juce_core,COMPILE_DEFINITIONS>)
target_include_directories(qo_juce_core INTERFACE $<TARGET_PROPERTY:qo_juce_core,INCLUDE_DIRECTORIES>)
pkg_check_modules(QO_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(qo_juce_core PUBLIC PkgConfig::QO_ZLIB ${CMAKE_DL_LIBS})
set_target_properties(qo_juce_core PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
