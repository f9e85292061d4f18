# Standard MIDI Files and learning a style from them (engine tests).
list(APPEND GRUM_ENGINE_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MidiFilesTest.cpp
)
