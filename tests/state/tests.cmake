# The saved state, ideas, the MIDI export and the learned style on the
# processor (framework tests).
list(APPEND GRUM_PLUGIN_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SongsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StemsTest.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/StateTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SongsTest.cpp
    APPEND PROPERTY COMPILE_DEFINITIONS GRUM_STATE_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}/data")

if(NOT GRUM_ENGINE_ONLY)
    # A render's state saved, then restored into a render without the settings: the same audio.
    add_test(NAME cli.render.state_round_trip
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 6 --seed 313 --set kaos=0.8 --set b5mal=2 --source PERC=grum:2:9 --source HAT=synt --out a.wav --state-out s.grum > /dev/null && $<TARGET_FILE:grum> render --bars 6 --state-in s.grum --out b.wav > /dev/null && cmp a.wav b.wav && $<TARGET_FILE:grum> render --bars 6 --out c.wav > /dev/null && ! cmp -s a.wav c.wav")
    add_test(NAME cli.render.bad_state
        COMMAND sh -c "d=$(mktemp -d) && cd $d && echo nonsense > bad.grum && { $<TARGET_FILE:grum> render --bars 1 --state-in bad.grum 2> err.txt; test $? -eq 2; } && grep -q 'not a GRUM state' err.txt && { $<TARGET_FILE:grum> render --bars 1 --state-in missing.grum; test $? -eq 2; }")
endif()

# The saved-state fuzz loop (make fuzz, under the sanitizers; not part of CI).
option(GRUM_FUZZ "Build the saved-state fuzz loop" OFF)
if(GRUM_FUZZ AND NOT GRUM_ENGINE_ONLY)
    add_executable(grum_state_fuzz ${CMAKE_CURRENT_LIST_DIR}/StateFuzz.cpp)
    grum_strict_sources(${CMAKE_CURRENT_LIST_DIR}/StateFuzz.cpp)
    target_include_directories(grum_state_fuzz PRIVATE $<TARGET_PROPERTY:GRUM,INCLUDE_DIRECTORIES>)
    target_compile_options(grum_state_fuzz PRIVATE -isystem "${GRUM_JUCE_MODULES_DIR}")
    target_link_libraries(grum_state_fuzz PRIVATE GRUM)
endif()

if(NOT GRUM_ENGINE_ONLY)
    # Stems on the command line: seven WAVs, and the mix as without them.
    add_test(NAME cli.render.stems
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 2 --out a.wav --stems st > /dev/null && $<TARGET_FILE:grum> render --bars 2 --out b.wav > /dev/null && cmp a.wav b.wav && test $(ls st/*.wav | wc -l) -eq 7 && test -s st/1_KICK.wav && test -s st/7_EKO.wav")
    # The export and learning as users call them.
    add_test(NAME cli.export_and_learn
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> export-midi --seed 5 --bars 32 --set stil=4 --out s.mid | grep -q 'wrote s.mid' && test $(head -c 4 s.mid) = MThd && $<TARGET_FILE:grum> learn s.mid | grep -q 'KICK.X...x...x...x...' && { $<TARGET_FILE:grum> learn missing.mid; test $? -eq 1; } && { $<TARGET_FILE:grum> export-midi --bars 4 --out /nonexistent/dir/x.mid; test $? -eq 2; }")
endif()
