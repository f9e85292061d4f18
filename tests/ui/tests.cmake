# The look-ahead is plain C++ on the song engine.
list(APPEND GRUM_ENGINE_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LookAheadTest.cpp
)
# The editor through the framework, under a virtual display in `make test`.
list(APPEND GRUM_PLUGIN_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SprakTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LookTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnapshotTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorRaceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrackStripTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LanesTabTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelActionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserSessionTest.cpp
)
set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/SprakTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnapshotTest.cpp
    PROPERTIES COMPILE_DEFINITIONS
        "GRUM_UI_TEST_DATA=\"${CMAKE_CURRENT_SOURCE_DIR}/data/ui\";GRUM_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}/src\"")
