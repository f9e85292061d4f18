# What a producer keeps: the saved state document, and the processor's
# operations on ideas, the learned style and the MIDI export (framework code).
list(APPEND GRUM_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StateDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorSongs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorPrograms.cpp
)
