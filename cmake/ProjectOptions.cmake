option(SKORNE_WERROR "Treat warnings as errors" OFF)
set(SKORNE_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, 'address,undefined' or 'thread'")

function(skorne_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${SKORNE_WERROR}>:-Werror>)
endfunction()

if(SKORNE_SANITIZE)
  add_compile_options(-fsanitize=${SKORNE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SKORNE_SANITIZE})
endif()

# Debug sections make up most of each program's bytes, and every test program
# carries the libraries' own: compressed at the link, a build needs half the
# disk. Objects stay uncompressed, so that no link inflates them again.
include(CheckLinkerFlag)
check_linker_flag(CXX -gz SKORNE_LINKER_COMPRESSES_DEBUG)
if(SKORNE_LINKER_COMPRESSES_DEBUG)
  add_link_options(-gz)
endif()

# Adds subdirectories that carry a CMakeLists.txt, so that each area owns its own list.
function(skorne_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A GoogleTest program registered with CTest.
function(skorne_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
  skorne_set_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# A Google Benchmark program.
function(skorne_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} benchmark::benchmark benchmark::benchmark_main)
  skorne_set_warnings(${name})
endfunction()

# An object library of one source per header that includes just that header,
# so that each header is shown to compile on its own. Headers are given from
# the repository root.
function(skorne_add_header_check name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES" ${ARGN})
  set(sources)
  foreach(header IN LISTS ARG_HEADERS)
    string(MAKE_C_IDENTIFIER ${header} stem)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}/${stem}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  skorne_set_warnings(${name})
endfunction()

# Coverage instrumentation for libFuzzer in every target made from here on, so
# that the fuzzers see the libraries they drive.
macro(skorne_enable_fuzzer_coverage)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SKORNE_BUILD_FUZZERS needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # The error-code tables are computed at compile time beyond clang's default step limit.
  add_compile_options(-fconstexpr-steps=100000000)
endmacro()

# A libFuzzer program with its checked-in seed corpus fuzz/corpus/<name>, and
# a CTest smoke run (label "fuzz") of SMOKE_SECONDS over that corpus. The smoke
# run keeps what it finds under the build directory, never in the seeds.
function(skorne_add_fuzzer name)
  cmake_parse_arguments(ARG "" "DICTIONARY" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  # The search is guided by the code under test; coverage of the harness's
  # own models and checks would only add noise and cost.
  target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  skorne_set_warnings(${name})
  add_dependencies(skorne_fuzzers ${name})
  set(options)
  if(ARG_DICTIONARY)
    list(APPEND options -dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICTIONARY})
  endif()
  # scripts/fuzz.sh reads the options of long runs from here.
  string(REPLACE ";" " " options_line "${options}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.options "${options_line}\n")
  add_test(NAME ${name}_smoke
           COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/smoke/${name} -DSECONDS=${SKORNE_FUZZ_SMOKE_SECONDS}
                   "-DOPTIONS=${options}" -P ${PROJECT_SOURCE_DIR}/fuzz/RunSmoke.cmake)
  set_tests_properties(${name}_smoke PROPERTIES LABELS fuzz)
endfunction()
