# The command-line tool's files: one file per command family, one line each.
set(GRUM_CLI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Args.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Samples.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Snapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SongCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Plugins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Lv2Ttl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParamText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RenderFiles.cpp
)
