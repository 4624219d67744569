# Helpers that keep every subsystem's CMakeLists a few lines long.

# Our code builds without a warning, so every warning is an error. Generated
# code (-w) and third-party headers (system include directories) are not ours
# and stay outside.
set(ZARN_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wformat=2
  -Werror=format-security $<$<CXX_COMPILER_ID:GNU>:-Wuseless-cast>
  $<$<BOOL:${ZARN_WERROR}>:-Werror>)

# Compiles a target's files in batches of the given size. gcc takes the
# included files for headers and warns of their classes with members or
# bases of anonymous-namespace types (a test's fixture under gtest's global
# test class); each file is included once, so nothing is defined twice.
function(zarn_unity_build target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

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
  if(ZARN_UNITY_LIBS)
    zarn_unity_build(${name} ${ZARN_UNITY_LIBS_BATCH})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_compile_options(${name} PRIVATE ${ZARN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zarn_add_entry_objects(<name> SOURCES <files>... LIBS <targets>...)
# Sources of a program's entry point, compiled once for every program that
# links them (an object library: nothing in it is dropped at the link).
function(zarn_add_entry_objects name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZARN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# zarn_add_unit(<program>): renders dist/systemd/<program>.service.in, with
# the caller's variables, into the build's systemd/ folder in every build, so
# that the tests read the units as the device gets them; only the device
# build installs it, since a simulated program runs from tools/run.
set(ZARN_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the systemd units are installed")
function(zarn_add_unit name)
  set(unit ${CMAKE_SOURCE_DIR}/dist/systemd/${name}.service.in)
  if(NOT EXISTS ${unit})
    return()
  endif()
  configure_file(${unit} ${CMAKE_BINARY_DIR}/systemd/${name}.service @ONLY)
  if(ZARN_PLATFORM STREQUAL "device")
    install(FILES ${CMAKE_BINARY_DIR}/systemd/${name}.service DESTINATION ${ZARN_SYSTEMD_UNIT_DIR})
  endif()
endfunction()

# zarn_add_test_suite(<subsystem> LIBS <targets>... [SHARDS <n>])
# One test program per tests/<subsystem>/ directory. Its cases share a
# process: the program runs once, or as <n> CTest tests that each run every
# n-th case (gtest's sharding), so that a suite whose cases mostly wait (on a
# daemon, a board, a panel) runs in parallel with itself. A process per case
# would spend more time starting than testing. The label (`ctest -L unit`)
# comes from the directory: tests/e2e is e2e, tests/sim is sim, every other
# suite unit. GTEST_FILTER picks cases by name across the shards.
function(zarn_add_test_suite name)
  cmake_parse_arguments(ARG "" "SHARDS" "LIBS" ${ARGN})
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(label unit)
  if(dir STREQUAL "e2e" OR dir STREQUAL "sim")
    set(label ${dir})
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target test_${name})
  add_executable(${target} ${sources})
  # Test code is compiled without optimisation: it builds in half the time,
  # and what it exercises is compiled as everywhere else.
  target_compile_options(${target} PRIVATE ${ZARN_WARNINGS} -O0 -g1)
  if(ZARN_UNITY_TESTS)
    zarn_unity_build(${target} ${ZARN_UNITY_BATCH})
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zarn_test_main GTest::gmock)
  # The limit only catches a hang: a shard's cases may each wait out the
  # daemon's own minute-long time-outs, or run a whole board update, on a
  # loaded machine.
  set(tests)
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set(tests ${target})
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${target}.${index} COMMAND ${target} --gtest_brief=1)
      set_tests_properties(${target}.${index} PROPERTIES ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
      list(APPEND tests ${target}.${index})
    endforeach()
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS ${label} TIMEOUT 1800)
  if(ARG_SHARDS GREATER 1)
    # Without the times of an earlier run, ctest starts the costliest first:
    # the shards of a long suite, rather than at the end of the queue.
    set_tests_properties(${tests} PROPERTIES COST 20)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZARN_TEST_PROGRAMS_${label} ${target})
endfunction()

# Every schema's generated classes land in this one directory, so a schema
# may import another's files by their bare names and include their headers.
set(ZARN_PROTO_OUT ${CMAKE_BINARY_DIR}/generated/proto)

# zarn_add_proto_library(<name> DIR <schema dir> [DEPS <proto libraries>...])
# Runs protoc over the .proto files of one schema directory (its import root;
# the directories of DEPS are import roots as well) and builds the generated
# classes against the lite runtime. Generated code is not ours: it is
# compiled without the project's warnings, and its headers are system
# headers to the code that includes them.
function(zarn_add_proto_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  get_filename_component(dir ${ARG_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB protos CONFIGURE_DEPENDS ${dir}/*.proto)
  set(dirs ${dir})
  set(imported)
  foreach(dep ${ARG_DEPS})
    get_target_property(dep_dirs ${dep} ZARN_PROTO_DIRS)
    get_target_property(dep_protos ${dep} ZARN_PROTO_FILES)
    list(APPEND dirs ${dep_dirs})
    list(APPEND imported ${dep_protos})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(import_args)
  foreach(d ${dirs})
    list(APPEND import_args -I ${d})
  endforeach()
  set(generated)
  foreach(proto ${protos})
    get_filename_component(base ${proto} NAME_WE)
    list(APPEND generated ${ZARN_PROTO_OUT}/${base}.pb.cc ${ZARN_PROTO_OUT}/${base}.pb.h)
  endforeach()
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARN_PROTO_OUT}
    COMMAND ${Protobuf_PROTOC_EXECUTABLE} ${import_args} --cpp_out=${ZARN_PROTO_OUT} ${protos}
    DEPENDS ${protos} ${imported} ${Protobuf_PROTOC_EXECUTABLE}
    COMMENT "Generating the message classes of ${name}" VERBATIM)
  add_library(${name} STATIC ${generated})
  target_compile_options(${name} PRIVATE -w)
  target_include_directories(${name} SYSTEM PUBLIC ${ZARN_PROTO_OUT})
  target_link_libraries(${name} PUBLIC protobuf::libprotobuf-lite ${ARG_DEPS})
  list(APPEND imported ${protos})
  set_target_properties(${name} PROPERTIES ZARN_PROTO_DIRS "${dirs}" ZARN_PROTO_FILES "${imported}")
endfunction()
