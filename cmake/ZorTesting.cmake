find_package(GTest REQUIRED)
include(GoogleTest)

# zor_test(NAME name LIBS libraries... SOURCES files... [LABELS labels...])
# One test program per module. Natively each GoogleTest case is its own CTest test; under Wine
# the whole program is one CTest test, since starting Wine per case costs a second each.
option(ZOR_UNITY_TESTS "Compile each test program's files combined" ON)

function(zor_test)
  cmake_parse_arguments(T "" "NAME" "LIBS;SOURCES;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zor_test_support GTest::gtest_main)
  zor_warnings(${T_NAME})
  # A test program's files compile as a few combined files: each would otherwise spend most of
  # its time on the same test-framework headers.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ${ZOR_UNITY_TESTS})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 900)
    if(T_LABELS)
      set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
  else()
    set(properties TIMEOUT 300)
    if(T_LABELS)
      list(APPEND properties LABELS ${T_LABELS})
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
  endif()
endfunction()
