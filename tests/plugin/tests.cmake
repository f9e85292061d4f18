# Tests that need the framework: the processor and the built bundles.
list(APPEND GRUM_PLUGIN_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WrapperTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostSequenceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DiceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrackSoundTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RaceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GoldenRenderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MixBalanceTest.cpp
)

if(NOT GRUM_ENGINE_ONLY)
    # grum render as users call it: the files it writes and its errors.
    add_test(NAME cli.render.files
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 4 --start-bar 16 --block 300 --out a.wav --midi-out a.mid --events a.tsv > out.txt && grep -q 'x real time' out.txt && test -s a.wav && test -s a.mid && test $(wc -l < a.tsv) -gt 20 && test $(head -c 4 a.mid) = MThd && awk -F'\\t' 'NF != 7 { exit 1 }' a.tsv")
    add_test(NAME cli.render.same_for_any_block
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 3 --start-bar 24 --block 1200 --events a.tsv --midi-out a.mid > /dev/null && $<TARGET_FILE:grum> render --bars 3 --start-bar 24 --block 7 --events b.tsv --midi-out b.mid > /dev/null && cmp a.tsv b.tsv && cmp a.mid b.mid")
    add_test(NAME cli.render.bad_parameter COMMAND sh -c "$<TARGET_FILE:grum> render --set nonsense=1 2>&1 | grep -q 'unknown parameter'; test $? -eq 0 && { $<TARGET_FILE:grum> render --set kaos=3; test $? -eq 2; }")
    # A track's sound by number or name; a sample that is not in the library is refused.
    add_test(NAME cli.render.source
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 1 --set kit=3 --source 0=K01_909_Punch --source stab=grum:4:7 --source HAT=synt > /dev/null && { $<TARGET_FILE:grum> render --bars 1 --source 4=B99_Nothing 2>&1 | grep -q 'no sample .B99_Nothing. in the library for BAS'; } && { $<TARGET_FILE:grum> render --source 4=B99_Nothing; test $? -eq 2; } && { $<TARGET_FILE:grum> render --source 6=synt; test $? -eq 2; } && { $<TARGET_FILE:grum> render --source KICK; test $? -eq 2; }")
    # A host that rounds its positions or jitters its tempo plays the plain render's events; a ramp plays.
    add_test(NAME cli.render.host_clocks
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 4 --start-bar 8 --events a.tsv > /dev/null && $<TARGET_FILE:grum> render --bars 4 --start-bar 8 --ppq-round 1920 --events b.tsv > /dev/null && $<TARGET_FILE:grum> render --bars 4 --start-bar 8 --ppq-round 960 --bpm-jitter 0.000000001 --block 64 --events c.tsv > /dev/null && cmp a.tsv b.tsv && cmp a.tsv c.tsv && $<TARGET_FILE:grum> render --bars 4 --tempo-to 140 | grep -q '126.0 to 140.0 BPM' && { $<TARGET_FILE:grum> render --ppq-round 0; test $? -eq 2; }")
    # A host that gives only whole-sample frames plays the exact render, bar 16 at 126 BPM (frame 1462857 of 1462857.14) included.
    add_test(NAME cli.render.frame_round
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 2 --start-bar 16 --block 100 --events a.tsv --out a.wav > /dev/null && $<TARGET_FILE:grum> render --bars 2 --start-bar 16 --block 100 --frame-round --events b.tsv --out b.wav > /dev/null && test $(wc -l < a.tsv) -gt 20 && cmp a.tsv b.tsv && cmp a.wav b.wav")
    add_test(NAME cli.render.bad_block COMMAND sh -c "$<TARGET_FILE:grum> render --block 0; test $? -eq 2")
    # The summary's stereo image, and with stems each one's loudness against KICK.
    add_test(NAME cli.render.stem_loudness
        COMMAND sh -c "d=$(mktemp -d) && cd $d && $<TARGET_FILE:grum> render --bars 4 --start-bar 24 --stems s > out.txt && grep -q '^stereo side/mid -[0-9.]* dB, correlation 0\\.[0-9]*; below 120 Hz' out.txt && grep -q '^stem HAT -[0-9.]* LUFS .* LU from KICK' out.txt && test $(grep -c '^stem ' out.txt) -eq 7 && test -s s/2_HAT.wav")
endif()
