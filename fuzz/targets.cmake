# The fuzz targets. fuzz/<name>.cc defines LLVMFuzzerTestOneInput; fuzz/corpus/<name>/ holds its
# seeds and fuzz/regressions/<name>/ every input that once made it fail. fuzz/CMakeLists.txt
# builds them for libFuzzer; tests/CMakeLists.txt replays both folders through replay_main.cc.
set(MORVEX_FUZZ_TARGETS archive_fuzzer explode_fuzzer roundtrip_fuzzer image_fuzzer pack_fuzzer api_fuzzer image_volumes_fuzzer screen_fuzzer basic_fuzzer)

# Sources of a target: its own file, and the plain (GoogleTest-free) helpers it borrows.
function(morvex_fuzz_sources target result)
  set(sources ${PROJECT_SOURCE_DIR}/fuzz/${target}.cc)
  if(target STREQUAL "roundtrip_fuzzer")
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/token_fixture.cc)
  endif()
  set(${result} ${sources} PARENT_SCOPE)
endfunction()
