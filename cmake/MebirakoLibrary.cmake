# mebirako_library(NAME SOURCES...): a static library of one folder. Each
# folder links the folders it calls (PUBLIC) and the libraries only its own
# sources include (PRIVATE), so that a folder cannot include what it does not
# link.
function(mebirako_library name)
  add_library(${name} STATIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY MEBIRAKO_LIBRARIES ${name})
endfunction()

# mebirako_test(NAME SOURCES... LIBS libs... [TIMEOUT SECONDS]): one
# GoogleTest binary whose cases ctest runs one by one, headless, each process
# with a calendar store, data and configuration of its own in a temporary
# folder (tests/common/temp_folder.h). TIMEOUT gives each case longer than
# tools/test's default, for cases that run the tools over large files.
function(mebirako_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/leak_suppressions.cpp
    ${CMAKE_SOURCE_DIR}/tests/common/temp_folder.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(timeout)
  if(T_TIMEOUT)
    set(timeout TIMEOUT ${T_TIMEOUT})
  endif()
  # One variable per property: the discovery splits every list it is given,
  # so a second variable in ENVIRONMENT would be lost.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ${timeout} ENVIRONMENT QT_QPA_PLATFORM=offscreen ENVIRONMENT_MODIFICATION LANG=set:C.UTF-8)
endfunction()
