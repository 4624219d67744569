# Helpers that keep every subsystem's CMakeLists a few lines long.

set(ZARN_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wformat=2
  -Werror=format-security $<$<CXX_COMPILER_ID:GNU>:-Wuseless-cast>)

# zarn_add_library(<name> [DEPS <targets>...] [SUBDIRS <dirs>...])
# One static library per directory; every .cpp of the directory (and of the
# listed subdirectories) belongs to it. Headers are included as
# "<subsystem>/<Class>.h" from src/ (or sim/).
function(zarn_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${ARG_SUBDIRS})
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_compile_options(${name} PRIVATE ${ZARN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zarn_add_test_suite(<subsystem> LIBS <targets>...)
# One test program per tests/<subsystem>/ directory, each case a CTest test.
function(zarn_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target test_${name})
  add_executable(${target} ${sources})
  # Test code is compiled without optimisation: it builds in half the time,
  # and what it exercises is compiled as everywhere else.
  target_compile_options(${target} PRIVATE ${ZARN_WARNINGS} -O0 -g1)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zarn_test_main GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
