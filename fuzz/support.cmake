# The fuzz targets' shared helpers, also used by the replay tests of tests/faults (which run every
# seed and every crash fixture through the targets' own checks in the normal and sanitized suites).
include_guard(GLOBAL)
add_library(tesmera_fuzz_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.h)
target_link_libraries(tesmera_fuzz_support PUBLIC tesmera_core)
target_include_directories(tesmera_fuzz_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The state comparison is the tests' own (header only, from the one list of the state's fields).
target_include_directories(tesmera_fuzz_support PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
tesmera_warnings(tesmera_fuzz_support)
