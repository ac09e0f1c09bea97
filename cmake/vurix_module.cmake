# One static library per subsystem, made of every .cpp in its folder, so the
# game, the tools and the tests link the same code. main.cpp and main_*.cpp
# belong to the executable: they see every subsystem (start-up order, frame).
function(vurix_module name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main(_[a-z0-9_]+)?\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  if(ARGN)
    target_link_libraries(${name} ${scope} ${ARGN})
  endif()
endfunction()

# A test executable per subsystem, from every .cpp in tests/<dir>.
function(vurix_test_suite name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/fuzz_.*\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VURIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VURIX_RUN_DIR="${VURIX_RUN_DIR}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests DISCOVERY_TIMEOUT 60)
endfunction()

# Resources made at build time (pictures rendered from sources, compiled
# levels, rasterised fonts) are written flat into VURIX_GEN_DIR by the
# caller's custom command and registered here; vurix.res packs them together
# with the loose files of res/.
set(VURIX_GEN_DIR ${CMAKE_BINARY_DIR}/res-gen)
file(MAKE_DIRECTORY ${VURIX_GEN_DIR})
function(vurix_generated_resources)
  set_property(GLOBAL APPEND PROPERTY VURIX_GENERATED_RESOURCES ${ARGN})
endfunction()
