# brask_library(NAME [DEPS libs...])
# One static library per subsystem folder, built from every .cpp file of the folder; the
# repository root is the include root, so code includes "core/String.h" and so on.
function(brask_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# brask_test(NAME [DEPS libs...])
# One GoogleTest executable per test folder, built from every *Test.cpp file of the folder
# and registered with ctest case by case. Tests find their fixtures through BRASK_TEST_DATA
# and the demo game through BRASK_DATA_DIR.
function(brask_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} brask_testmain GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    BRASK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    BRASK_DATA_DIR="${BRASK_DATA_DIR}")
  # The sanitizer build optimises the code under test; the test bodies, long runs of
  # assertion macros that take the compiler several times longer at -O1 with the sanitizers'
  # checks and run in no time, stay unoptimised (the last -O given wins).
  if(BRASK_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  else()
    # In the optimised build the test bodies are not optimised either: the engine code they
    # call stays at -O2, and the assertion macros compile in a quarter less time than at -O1
    # (well under half of -O2's).
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  endif()
  # The limits scale with the build's BRASK_TEST_TIME_FACTOR (tests/CMakeLists.txt): ctest's,
  # and the test programs' own on their waits (TestSupport.h, TimeLimit).
  math(EXPR discovery_limit "60 * ${BRASK_TEST_TIME_FACTOR}")
  math(EXPR test_limit "300 * ${BRASK_TEST_TIME_FACTOR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${discovery_limit}
                       PROPERTIES TIMEOUT ${test_limit} ENVIRONMENT BRASK_TEST_TIME_FACTOR=${BRASK_TEST_TIME_FACTOR})
endfunction()
