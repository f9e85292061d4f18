# The editor's pieces: the language layer, the look, the main panel and its
# read-outs. The look-ahead is plain C++ on the song engine.
list(APPEND GRUM_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LookAhead.cpp
)
list(APPEND GRUM_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Sprak.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Look.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutOverlay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrumPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrackStrip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginMenus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrumPanelActions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BanaPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorSnapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NativeWindow.cpp
)
