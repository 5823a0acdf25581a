# Warnings for the project's own targets (not for third-party code). -Wsign-conversion is part of
# clang's -Wconversion but not of GCC's, so it is named for both: a signed count used as an
# unsigned size is converted once, where it is checked.
function(tesmera_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
endfunction()
