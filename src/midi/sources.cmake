# Standard MIDI Files in plain C++: reading and writing them, the song's
# offline export, and learning a style from loops.
list(APPEND GRUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Smf.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SongExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StyleLearner.cpp
)
