find_package(GTest REQUIRED)
include(GoogleTest)

# One test program per module. Natively each GoogleTest case is its own CTest test; under Wine
# the whole program is one CTest test, since starting Wine per case costs a second each.
function(zor_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE zor_core zor_test_support GTest::gtest_main)
  zor_warnings(${name})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120)
  endif()
endfunction()
