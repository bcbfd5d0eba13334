// image_fuzzer.cc: whole runs of morvex-image over one hostile input served from memory: an .scl
// container, a .trd image, a Hobeta file or a Kelpa archive.
//
// Input layout:
//   byte 0  bits 0-1  the input: 0 GAME.scl, 1 GAME.trd (of any size), 2 FILE.$C (Hobeta), 3
//                     the archive GAME.$Z
//           bit 2     the output is an .scl container, else a .trd image
//           bit 3     -v, naming every file added
//           bits 4-5  1: -l INPUT (list it), 2: -x INPUT (write its files out); else write
//   rest    the input file's bytes
// Beyond "no crash": the exit status is 0, 1 or 2; no heap block outlives the run; the input is
// never touched; no temporary file is left; an image is written exactly when the status says so,
// and the tool's own readers take it back; -l writes nothing, -x writes only Hobeta files whose
// sizes agree with their headers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "image/image_run.h"
#include "platform/memory_host.h"
#include "platform/platform.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/trd_image.h"
#include "trdos/trdos_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 1) return 0;
  const int kind = data[0] & 3;
  const bool sclOutput = (data[0] & 4) != 0;
  const bool verbose = (data[0] & 8) != 0;
  const int mode = (data[0] >> 4) & 3;
  MemoryFile input;
  input.name = kind == 0 ? "GAME.scl" : kind == 1 ? "GAME.trd" : kind == 2 ? "FILE.$C" : "GAME.$Z";
  input.bytes.assign(data + 1, data + size);

  std::vector<MemoryFile> files = {input};
  std::string console;
  std::string errors;
  MemoryHost host;
  host.memoryFiles = &files;
  host.console = &console;
  host.errors = &errors;
  std::string program = "morvex-image";
  std::string verboseOption = "-v";
  std::string output = sclOutput ? "OUT.scl" : "OUT.trd";
  std::string inputName = input.name;
  std::string readOption = mode == 1 ? "-l" : "-x";
  std::vector<char*> argv = {program.data()};
  if (verbose) argv.push_back(verboseOption.data());
  if (mode == 1 || mode == 2) {
    argv.push_back(readOption.data());
  } else {
    argv.push_back(output.data());
  }
  argv.push_back(inputName.data());
  argv.push_back(nullptr);
  const int status = RunMorvexImage(host, static_cast<int>(argv.size() - 1), argv.data());
  if (mode == 1 || mode == 2) {
    MORVEX_FUZZ_CHECK(status >= 0 && status <= 2, "exit status is 0, 1 or 2");
    MORVEX_FUZZ_CHECK(host.liveBlocks == 0 && host.openFiles == 0,
                      "every heap block and file is given back");
    MORVEX_FUZZ_CHECK(files[0].name == input.name && files[0].bytes == input.bytes,
                      "the input is left as it was");
    for (std::size_t i = 1; i < files.size(); ++i) {
      if (files[i].name.empty() || files[i].name[0] == '\0') continue;
      MORVEX_FUZZ_CHECK(mode == 2, "-l writes nothing");
      MORVEX_FUZZ_CHECK(IsHobetaFile(files[i].bytes.data(), files[i].bytes.size()),
                        "-x writes Hobeta files that agree with their headers");
    }
    return 0;
  }

  MORVEX_FUZZ_CHECK(status >= 0 && status <= 2, "exit status is 0, 1 or 2");
  MORVEX_FUZZ_CHECK(host.liveBlocks == 0, "every heap block is given back");
  MORVEX_FUZZ_CHECK(host.openFiles == 0, "every file opened is closed");
  MORVEX_FUZZ_CHECK(files[0].name == input.name && files[0].bytes == input.bytes,
                    "the input is left as it was");
  const MemoryFile* image = nullptr;
  for (std::size_t i = 1; i < files.size(); ++i) {
    const std::string& name = files[i].name;
    if (name.empty() || name[0] == '\0') continue;  // a removed file's slot
    MORVEX_FUZZ_CHECK(name == output, "nothing but the image is left behind");
    image = &files[i];
  }
  MORVEX_FUZZ_CHECK((image != nullptr) == (status != 2), "an image is written unless status 2");
  if (image != nullptr) {
    std::vector<TrdosFile> contents;
    if (sclOutput) {
      MORVEX_FUZZ_CHECK(
          ReadSclContainer(image->bytes.data(), image->bytes.size(), contents) == kTrdosOk,
          "the .scl written reads back");
    } else {
      TrdDiskInfo info;
      MORVEX_FUZZ_CHECK(
          ReadTrdImage(image->bytes.data(), image->bytes.size(), contents, info) == kTrdosOk,
          "the .trd written reads back");
    }
  }
  return 0;
}
