# The host rack's tests, and the test plug-ins they host: three LV2 plug-ins in
# plain C (built in seconds, no framework target) in one bundle.
if(NOT TARGET juce::juce_core)
    return()
endif()
get_target_property(GRUM_JUCE_MODULES_DIR_FOR_LV2 juce::juce_core INTERFACE_JUCE_MODULE_PATH)
set(GRUM_FIXTURE_BUNDLE ${CMAKE_CURRENT_BINARY_DIR}/fixtures/GrumTestPlugins.lv2)
add_library(grum_test_lv2 MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/TestPlugins.c)
target_include_directories(grum_test_lv2 SYSTEM PRIVATE
    ${GRUM_JUCE_MODULES_DIR_FOR_LV2}/juce_audio_processors/format_types/LV2_SDK/lv2)
target_compile_options(grum_test_lv2 PRIVATE -Wall -Wextra -Werror)
target_link_libraries(grum_test_lv2 PRIVATE m)
set_target_properties(grum_test_lv2 PROPERTIES
    PREFIX "" OUTPUT_NAME grum_test_plugins
    C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${GRUM_FIXTURE_BUNDLE})
set(GRUM_FIXTURE_BINARY grum_test_plugins${CMAKE_SHARED_MODULE_SUFFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/fixtures/manifest.ttl.in ${GRUM_FIXTURE_BUNDLE}/manifest.ttl @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/fixtures/plugins.ttl ${GRUM_FIXTURE_BUNDLE}/plugins.ttl COPYONLY)

list(APPEND GRUM_PLUGIN_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HostRackTest.cpp
)
# The plug-in tests find the bundle's folder through this, and build it first.
list(APPEND GRUM_PLUGIN_TEST_DEFINITIONS GRUM_TEST_LV2_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/fixtures")
list(APPEND GRUM_PLUGIN_TEST_DEPENDENCIES grum_test_lv2)
