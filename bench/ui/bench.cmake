# The editor's drawing: a full repaint and the 33 ms refresh tick.
list(APPEND GRUM_PLUGIN_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PanelBench.cpp)
