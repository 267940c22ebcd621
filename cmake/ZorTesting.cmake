find_package(GTest REQUIRED)
include(GoogleTest)

# zor_test(NAME name LIBS libraries... SOURCES files...)
# One test program per module. Natively each GoogleTest case is its own CTest test; under Wine
# the whole program is one CTest test, since starting Wine per case costs a second each.
function(zor_test)
  cmake_parse_arguments(T "" "NAME" "LIBS;SOURCES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zor_test_support GTest::gtest_main)
  zor_warnings(${T_NAME})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 900)
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  endif()
endfunction()
