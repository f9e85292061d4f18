# The host rack: hosted instrument and effect plug-ins (framework code).
list(APPEND GRUM_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HostRack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RackRestore.cpp
)
