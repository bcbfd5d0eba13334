# Included from tests/CMakeLists.txt, so that it holds in every build with tests, libFuzzer or
# not: each fuzz target replays its seeds and regressions under CTest, and the seed generator.
include(${PROJECT_SOURCE_DIR}/fuzz/targets.cmake)
foreach(target IN LISTS MORVEX_FUZZ_TARGETS)
  morvex_fuzz_sources(${target} sources)
  add_executable(${target}_replay ${sources} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cc)
  target_include_directories(${target}_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target}_replay PRIVATE morvex_core morvex_warnings)
  morvex_fuzz_setup(${target} ${target}_replay)
  # MORVEX_TEST_PATH_PREFIX: how the tests see the source tree's root, "Z:" under Wine.
  add_test(NAME fuzz_replay.${target}
    COMMAND ${target}_replay ${MORVEX_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/fuzz/corpus/${target}
            ${MORVEX_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/fuzz/regressions/${target})
  set_tests_properties(fuzz_replay.${target} PROPERTIES LABELS fuzz_replay)
endforeach()

# Writes the fuzz seed corpora and the archives of the memory checker's runs (not a test).
add_executable(morvex_fuzz_seeds ${PROJECT_SOURCE_DIR}/fuzz/make_seeds.cc
  ${PROJECT_SOURCE_DIR}/tests/support/token_fixture.cc
  ${PROJECT_SOURCE_DIR}/tests/support/sample_disk.cc ${PROJECT_SOURCE_DIR}/tests/support/fdi_writer.cc
  ${PROJECT_SOURCE_DIR}/tests/support/udi_writer.cc ${PROJECT_SOURCE_DIR}/tests/support/td0_writer.cc)
target_include_directories(morvex_fuzz_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(morvex_fuzz_seeds PRIVATE morvex_core ZLIB::ZLIB morvex_warnings)
