# GCC's __float128 library (libquadmath) for the quad-precision test oracles, as the target
# tesmera_quadmath. GCC finds its header by itself; clang links the same library from GCC's
# folder but does not search GCC's include folder, and adding that whole folder would shadow
# clang's own intrinsics headers, so clang gets a folder holding a copy of quadmath.h alone.
include_guard(GLOBAL)
add_library(tesmera_quadmath INTERFACE)
target_link_libraries(tesmera_quadmath INTERFACE quadmath)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libquadmath.so
    OUTPUT_VARIABLE _tesmera_quadmath_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_tesmera_quadmath_dir "${_tesmera_quadmath_lib}" DIRECTORY)
  set(_tesmera_quadmath_header "${_tesmera_quadmath_dir}/include/quadmath.h")
  if(NOT EXISTS "${_tesmera_quadmath_header}")
    message(FATAL_ERROR "quadmath.h not found beside ${_tesmera_quadmath_lib}")
  endif()
  configure_file("${_tesmera_quadmath_header}" "${CMAKE_BINARY_DIR}/quadmath_include/quadmath.h"
    COPYONLY)
  target_include_directories(tesmera_quadmath SYSTEM INTERFACE
    "${CMAKE_BINARY_DIR}/quadmath_include")
endif()
