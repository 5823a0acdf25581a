# Run by CPack on its staging tree before it builds the package: strips the programs as Debian's
# dh_strip does, symbols and the compilers' .comment and .note sections, keeping the build id.
file(GLOB_RECURSE programs LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*" "${CPACK_TEMPORARY_DIRECTORY}/usr/libexec/*")
if(NOT programs)
  message(FATAL_ERROR "strip_like_debian: no programs under ${CPACK_TEMPORARY_DIRECTORY}/usr")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip_like_debian: strip failed on ${program}")
  endif()
endforeach()
