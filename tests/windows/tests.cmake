# tests.cmake: the test suite of a Windows build (included from tests/CMakeLists.txt in its
# place). The unit tests and the CLI tests, which run the .exe programs, are cross-built with
# GoogleTest built from its sources by the same compiler, and run under Wine when it is found
# (CMAKE_CROSSCOMPILING_EMULATOR, see cmake/mingw-w64-x86_64.cmake); without Wine one test
# stands for them and reports itself skipped. What cannot run on Windows is left out:
#   src/platform/posix_host_test.cc  the POSIX host itself (fork, signals, FIFOs, modes)
#   tests/fault/                     preloaded libraries (LD_PRELOAD), RLIMIT_FSIZE, signals
#   tests/interop/                   Debian's unzip and Fuse's scl2trd, Linux programs
#   tests/scan/morvex_scan_cli_test.cc, scan_terminal_cli_test.cc, tests/pack/pack_inputs_cli_test.cc
#                                    build their fixture trees with POSIX calls (modes, links,
#                                    FIFOs, the user id, pseudo-terminals)
#   tests/scan/scan_containers_cli_test.cc
#                                    writes its containers with Linux tools (7-Zip, lha, gcab,
#                                    xorriso); tests/windows/scan_same.sh stands for it
file(GLOB_RECURSE morvex_test_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*_test.cc ${PROJECT_SOURCE_DIR}/tests/*_test.cc)
list(FILTER morvex_test_sources EXCLUDE REGEX
  "/tests/(interop|fault|view)/|/src/view/|/platform/posix_host_test\\.cc$|/tests/pack/pack_inputs_cli_test\\.cc$|/tests/scan/(morvex_scan|scan_terminal|scan_containers)_cli_test\\.cc$")
file(GLOB morvex_test_support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cc)
list(FILTER morvex_test_support EXCLUDE REGEX "/run_binary\\.cc$")
list(APPEND morvex_test_support ${PROJECT_SOURCE_DIR}/tests/windows/support/run_binary_windows.cc)

# Under Wine the tests see the Linux file system as drive Z:.
set(MORVEX_TEST_PATH_PREFIX "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(MORVEX_TEST_PATH_PREFIX "Z:")
endif()

set(ZLIB_USE_STATIC_LIBS ON)  # no zlib1.dll beside the tests
find_package(ZLIB REQUIRED)  # Debian's libz-mingw-w64-dev
add_library(morvex_test_support STATIC ${morvex_test_support})
target_include_directories(morvex_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(morvex_test_support PUBLIC morvex_core morvex_container_reader morvex_scan GTest::gtest
                      PRIVATE ZLIB::ZLIB morvex_warnings)
if(morvex_libarchive)  # the tests write the containers that the scan reads
  target_include_directories(morvex_test_support SYSTEM PRIVATE ${LIBARCHIVE_INCLUDE_DIRS})
  target_link_libraries(morvex_test_support PRIVATE ${LIBARCHIVE_LINK_LIBRARIES})
  target_compile_definitions(morvex_test_support PRIVATE LIBARCHIVE_STATIC)
endif()
target_compile_definitions(morvex_test_support PUBLIC
  MORVEX_SOURCE_DIR="${MORVEX_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}"
  MORVEX_BINARY_DIR="${MORVEX_TEST_PATH_PREFIX}${PROJECT_BINARY_DIR}")

add_executable(morvex_tests ${morvex_test_sources})
# The scan's finder in the core calls the container reader, which comes after the core.
target_link_libraries(morvex_tests PRIVATE morvex_test_support GTest::gtest_main morvex_warnings
                      morvex_core morvex_container_reader)
if(morvex_programs)
  add_dependencies(morvex_tests ${morvex_programs})
endif()

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows_tests_need_wine COMMAND ${CMAKE_COMMAND} -E false)
  set_tests_properties(windows_tests_need_wine PROPERTIES SKIP_RETURN_CODE 1 LABELS windows)
  message(STATUS "Wine not found: the Windows tests are built and reported skipped")
  return()
endif()
# Listed when they are first run, not at build time: Wine starts once per test, never per build.
gtest_discover_tests(morvex_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS windows)

# morvex-view and its tests, with the libpng that tools/windows-libs.sh cross-builds.
if(TARGET morvex_view)
  file(GLOB morvex_view_test_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/view/*_test.cc ${PROJECT_SOURCE_DIR}/tests/view/*_test.cc)
  add_executable(morvex_view_tests ${morvex_view_test_sources})
  target_link_libraries(morvex_view_tests PRIVATE morvex_view morvex_test_support GTest::gtest_main
                        morvex_warnings)
  if(GIF_FOUND)
    target_link_libraries(morvex_view_tests PRIVATE GIF::GIF)
    target_compile_definitions(morvex_view_tests PRIVATE MORVEX_HAVE_GIFLIB=1)
  else()
    target_compile_definitions(morvex_view_tests PRIVATE MORVEX_HAVE_GIFLIB=0)
  endif()
  add_dependencies(morvex_view_tests morvex-view morvex)
  gtest_discover_tests(morvex_view_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS windows)
else()
  add_test(NAME MissingLibrary.libpng COMMAND ${CMAKE_COMMAND} -E false)
  set_tests_properties(MissingLibrary.libpng PROPERTIES SKIP_RETURN_CODE 1 LABELS windows)
  message(STATUS "libpng not cross-built (tools/windows-libs.sh): morvex-view and its tests skipped")
endif()

# The fuzz targets' saved inputs, through whole runs from memory, as in every build.
include(${PROJECT_SOURCE_DIR}/fuzz/replay.cmake)

# libmorvex as a DLL through its import library: the C example built against it must list the
# sample archive as morvex.exe -v does, both under Wine.
if(TARGET morvex_shared AND TARGET morvex)
  add_executable(morvex_list_example_dll ${PROJECT_SOURCE_DIR}/examples/list.c)
  set_target_properties(morvex_list_example_dll PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
    C_EXTENSIONS OFF RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})  # beside the DLL
  target_compile_options(morvex_list_example_dll PRIVATE -Wall -Wextra -Wpedantic)
  target_link_libraries(morvex_list_example_dll PRIVATE morvex_shared)
  add_test(NAME Example.ListAgreesWithMorvex.dll
           COMMAND ${CMAKE_COMMAND} -DLIST=$<TARGET_FILE:morvex_list_example_dll>
                   -DMORVEX=$<TARGET_FILE:morvex> "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -DARCHIVE=${PROJECT_SOURCE_DIR}/examples/SAMPLE
                   -P ${PROJECT_SOURCE_DIR}/tests/api/list_example.cmake)
  set_tests_properties(Example.ListAgreesWithMorvex.dll PROPERTIES LABELS "windows;api")
endif()
