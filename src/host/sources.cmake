# The host rack: hosted instrument and effect plug-ins (framework code), what a
# plug-in file holds and what is installed.
list(APPEND GRUM_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HostRack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginDiscovery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginScan.cpp
)
