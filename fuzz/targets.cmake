# The fuzz targets. fuzz/<name>.cc defines LLVMFuzzerTestOneInput; fuzz/corpus/<name>/ holds its
# seeds and fuzz/regressions/<name>/ every input that once made it fail. fuzz/CMakeLists.txt
# builds them for libFuzzer; tests/CMakeLists.txt replays both folders through replay_main.cc.
# On one line: .ci/steps/50-fuzz.sh reads the list from it (split, CI would fuzz nothing).
set(MORVEX_FUZZ_TARGETS archive_fuzzer explode_fuzzer roundtrip_fuzzer image_fuzzer pack_fuzzer api_fuzzer salvage_fuzzer image_volumes_fuzzer screen_fuzzer basic_fuzzer fdi_fuzzer udi_fuzzer td0_fuzzer container_fuzzer tree_fuzzer)

# Sources of a target: its own file, and the plain (GoogleTest-free) helpers it borrows.
function(morvex_fuzz_sources target result)
  set(sources ${PROJECT_SOURCE_DIR}/fuzz/${target}.cc)
  if(target STREQUAL "roundtrip_fuzzer")
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/token_fixture.cc)
  endif()
  if(target STREQUAL "td0_fuzzer")
    # The tests' compressor packs the streams that reach the parser through the expander.
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/td0_writer.cc)
  endif()
  if(target STREQUAL "salvage_fuzzer")
    # The archive builder's file helpers come with the test runner, which is the system's own.
    if(WIN32)
      set(runner ${PROJECT_SOURCE_DIR}/tests/windows/support/run_binary_windows.cc)
    else()
      set(runner ${PROJECT_SOURCE_DIR}/tests/support/run_binary.cc)
    endif()
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/token_fixture.cc
         ${PROJECT_SOURCE_DIR}/tests/support/archive_builder.cc ${runner})
  endif()
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Settings a target's borrowed helpers need, for the executable `built` of target `target`.
function(morvex_fuzz_setup target built)
  # The container reader comes after the core: the finder and the image and pack inputs call it.
  if(target MATCHES "^(container|image|pack)_fuzzer$")
    target_link_libraries(${built} PRIVATE morvex_container_reader)
  endif()
  # The finder and the -x writer: the scan's digests, then the container reader, after the core.
  if(target STREQUAL "tree_fuzzer")
    target_link_libraries(${built} PRIVATE morvex_scan morvex_core morvex_container_reader)
  endif()
  if(target STREQUAL "salvage_fuzzer")
    # The archive builder brings the test runner's file helpers, which know the build tree.
    target_compile_definitions(${built} PRIVATE MORVEX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  endif()
endfunction()
