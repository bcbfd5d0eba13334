// bench_corpus.h: where the benchmarks find the sample corpus: --corpus=DIR, else the
// MORVEX_CORPUS environment variable, else the small corpus of the source tree, bench/corpus/
// (see its SOURCES.md). A larger one, such as ../shared/corpus, is named by either of the two.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace morvex {

// Takes --corpus=DIR out of the argument vector (so the benchmark library never sees it) and
// returns the corpus's zx/ folder.
inline std::filesystem::path TakeCorpusFolder(int& argc, char** argv) {
  std::string corpus = std::string(MORVEX_SOURCE_DIR) + "/bench/corpus";
  if (const char* fromEnvironment = std::getenv("MORVEX_CORPUS")) corpus = fromEnvironment;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--corpus=", 9) == 0) {
      corpus = argv[i] + 9;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return std::filesystem::path(corpus) / "zx";
}

}  // namespace morvex
