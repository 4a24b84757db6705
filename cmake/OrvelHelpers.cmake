# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt,
# so a new module joins the build by existing.
function(orvel_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# orvel_library(NAME <target> SOURCES <files...> [PUBLIC_LIBS <targets...>] [PRIVATE_LIBS <targets...>])
# A library of the engine or the app; headers are included from the project root
# ("engine/core/SceneObject.h").
function(orvel_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# orvel_test(NAME <target> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# A GoogleTest program whose tests CTest discovers one by one. Label "e2e" marks tests that
# start real servers on loopback.
function(orvel_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # A list passed as one property value must keep its separators escaped.
  string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
  gtest_discover_tests(${ARG_NAME}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS "${labels}"
    ENVIRONMENT "ORVEL_BUILD_DIR=${PROJECT_BINARY_DIR};ORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# orvel_fuzz_instrument(<folder> <files...>)
# Compiles these sources of a library (relative to <folder>, the folder that defines it) with
# libFuzzer's coverage instrumentation, in the fuzz build only.
function(orvel_fuzz_instrument folder)
  if(ORVEL_BUILD_FUZZERS)
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
    # Appended: a source may carry options of its own (engine/av/CMakeLists.txt).
    set_property(SOURCE ${ARGN} DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}
      APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# orvel_fuzz_target(NAME <name> SOURCE <file> LIBS <targets...>)
# One fuzz target (a source defining LLVMFuzzerTestOneInput) and its corpus in corpus/<name>/.
# With the tests, it is also built as fuzz_replay_<name>, a plain program that feeds every corpus
# file to the target once, registered as a unit test; with ORVEL_BUILD_FUZZERS, as the libFuzzer
# program fuzz_<name>.
function(orvel_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;SOURCE" "LIBS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${ARG_NAME})
  if(ORVEL_BUILD_TESTS)
    add_executable(fuzz_replay_${ARG_NAME} ${ARG_SOURCE} ${CMAKE_CURRENT_SOURCE_DIR}/ReplayMain.cpp)
    target_include_directories(fuzz_replay_${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(fuzz_replay_${ARG_NAME} PRIVATE ${ARG_LIBS})
    add_test(NAME FuzzCorpus.${ARG_NAME} COMMAND fuzz_replay_${ARG_NAME} ${corpus})
    set_tests_properties(FuzzCorpus.${ARG_NAME} PROPERTIES LABELS unit)
  endif()
  if(ORVEL_BUILD_FUZZERS)
    add_executable(fuzz_${ARG_NAME} ${ARG_SOURCE})
    target_include_directories(fuzz_${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_LIBS})
    target_compile_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
