# Builds one include probe and checks the outcome: with EXPECTED=refused the build must fail
# because HEADER is not found; with EXPECTED=built it must succeed.
# usage: cmake -DBUILD_TREE=DIR -DTARGET=NAME -DHEADER=NAME -DEXPECTED=refused|built -P build_probe.cmake
foreach(variable BUILD_TREE TARGET HEADER EXPECTED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "build_probe: ${variable} not given")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_TREE} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCH "${HEADER}[^\n]*(No such file or directory|file not found)" missing "${output}")

if(EXPECTED STREQUAL refused)
  if(status EQUAL 0)
    message(FATAL_ERROR "${TARGET}: an include of ${HEADER} built; it must not\n${output}")
  elseif(NOT missing)
    message(FATAL_ERROR "${TARGET}: the build failed, but not for want of ${HEADER}\n${output}")
  endif()
  message(STATUS "${TARGET}: ${HEADER} not found, the build refused it")
elseif(EXPECTED STREQUAL built)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TARGET}: an include of ${HEADER} did not build\n${output}")
  endif()
  message(STATUS "${TARGET}: ${HEADER} built")
else()
  message(FATAL_ERROR "build_probe: EXPECTED must be refused or built, not ${EXPECTED}")
endif()
