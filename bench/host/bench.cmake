# The host rack's own cost: GRUM's test plug-ins on every slot, beside the
# plain song.
list(APPEND GRUM_PLUGIN_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/RackBench.cpp)
list(APPEND GRUM_PLUGIN_BENCH_DEFINITIONS GRUM_TEST_LV2_FOLDER="${CMAKE_BINARY_DIR}/tests/fixtures")
if(GRUM_BUILD_TESTS)
    list(APPEND GRUM_PLUGIN_BENCH_DEPENDENCIES grum_test_lv2)
endif()
