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
    ${CMAKE_CURRENT_LIST_DIR}/DiscoveryTest.cpp
)
# The plug-in tests find the bundle's folder through this, and build it first.
list(APPEND GRUM_PLUGIN_TEST_DEFINITIONS GRUM_TEST_LV2_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/fixtures")
list(APPEND GRUM_PLUGIN_TEST_DEPENDENCIES grum_test_lv2)

# grum plugins and grum render --plugin/--fx as users call them, with the test
# bundle on LV2_PATH.
if(TARGET grum)
    set(GRUM_FIXTURE_ENV "LV2_PATH=${CMAKE_CURRENT_BINARY_DIR}/fixtures")
    add_test(NAME cli.plugins.lists_lv2
        COMMAND sh -c "${GRUM_FIXTURE_ENV} $<TARGET_FILE:grum> plugins | grep -qx \"$(printf 'GRUM Test Sine\\tinstrument\\tLV2\\thttps://dovhammar.se/plugins/test/sine')\"")
    # What one bundle or file holds: Debian's mda bundle (36 plug-ins named
    # with a prefix) as lilv's lv2ls counts them, and GRUM's own VST3.
    add_test(NAME cli.plugins.bundle
        COMMAND sh -c "out=$($<TARGET_FILE:grum> plugins /usr/lib/lv2/mda.lv2) && test $(echo \"$out\" | wc -l) -eq 36 && test $(LV2_PATH=/usr/lib/lv2 lv2ls | grep -c '^http://drobilla.net/plugins/mda/') -eq 36 && echo \"$out\" | grep -qx \"$(printf 'MDA JX10\\tinstrument\\tLV2\\thttp://drobilla.net/plugins/mda/JX10')\" && echo \"$out\" | grep -qx \"$(printf 'MDA Overdrive\\teffect\\tLV2\\thttp://drobilla.net/plugins/mda/Overdrive')\" && cd $<TARGET_FILE_DIR:GRUM_VST3>/../.. && $<TARGET_FILE:grum> plugins ../GRUM.vst3 | grep -qx \"$(printf 'GRUM\\tinstrument\\tVST3\\t')$(pwd)\"")
    add_test(NAME cli.plugins.usage_and_errors
        COMMAND sh -c "d=$(mktemp -d) && $<TARGET_FILE:grum> plugins --help | grep -q '^usage: grum plugins' && { $<TARGET_FILE:grum> plugins $d/none.lv2 2> /dev/null; test $? -eq 2; } && { $<TARGET_FILE:grum> plugins $d; test $? -eq 1; } && { $<TARGET_FILE:grum> plugins a b; test $? -eq 2; } && { $<TARGET_FILE:grum> plugins --all; test $? -eq 2; }; r=$?; rm -rf $d; exit $r")
    add_test(NAME cli.render.hosted
        COMMAND sh -c "d=$(mktemp -d) && cd $d && export ${GRUM_FIXTURE_ENV} && $<TARGET_FILE:grum> render --bars 2 --start-bar 16 --plugin BAS='GRUM Test Sine' --fx stab=https://dovhammar.se/plugins/test/gain --plugin 3=https://dovhammar.se/plugins/test/bad --link PERC --out a.wav > out.txt && grep -q 'BAS instrument: GRUM Test Sine (LV2)' out.txt && grep -q 'PERC M1-M4: linked 4' out.txt && grep -q 'STAB effect: GRUM Test Gain (LV2)' out.txt && test -s a.wav && { $<TARGET_FILE:grum> render --bars 1 --plugin 4=https://dovhammar.se/plugins/test/none; test $? -eq 2; } && { $<TARGET_FILE:grum> render --fx 6=x; test $? -eq 2; } && { $<TARGET_FILE:grum> render --link 2; test $? -eq 2; }")
    # The editor's picture with hosted plug-ins (needs a display: make test gives one).
    add_test(NAME cli.snapshot.hosted
        COMMAND sh -c "d=$(mktemp -d) && cd $d && export ${GRUM_FIXTURE_ENV} && $<TARGET_FILE:grum> snapshot --out s.png --bars 2 --plugin BAS='GRUM Test Sine' --fx stab=https://dovhammar.se/plugins/test/gain --link BAS > out.txt 2> /dev/null && grep -q 'BAS instrument: GRUM Test Sine (LV2)' out.txt && grep -q 'BAS M1-M4: linked 1' out.txt && grep -q 'STAB effect: GRUM Test Gain (LV2)' out.txt && test -s s.png && { $<TARGET_FILE:grum> snapshot --out x.png --fx 6=x; test $? -eq 2; } && { $<TARGET_FILE:grum> snapshot --out x.png --plugin BAS=https://dovhammar.se/plugins/test/none; test $? -eq 2; } && test ! -e x.png")
endif()
