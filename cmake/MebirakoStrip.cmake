# Run by CPack on the staged files before it packs them: the executables
# lose the compiler's notes (.comment, .note) as well as their symbols, as
# Debian strips the programs it packages.
file(GLOB executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(executable IN LISTS executables)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded "${executable}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${executable}")
  endif()
endforeach()
