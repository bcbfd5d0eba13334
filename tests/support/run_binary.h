// run_binary.h: runs a built program in a directory of the test's own and captures what it
// prints and how it ends; and makes and removes such directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

struct RunResult {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;   // 0 to 255, or -1 when the program did not exit normally
  int endingSignal = 0;  // the signal that ended it, when it did not exit normally
  // Standard output byte for byte as the program wrote it. On Windows `standardOutput` has its
  // CR LF line ends read back as LF, as a text stream reads them, and this keeps them.
  std::string rawStandardOutput;
  std::string rawStandardError;  // the same for standard error
  // The whole exit status: on Windows 32 bits (-1 is 0xFFFFFFFF; `exitStatus` keeps its low 8
  // bits, as POSIX does), elsewhere the same as `exitStatus`.
  uint32_t fullExitStatus = 0;
};

struct RunOptions {
  long fileSizeLimit = -1;               // RLIMIT_FSIZE for the child in bytes; -1 leaves it alone
  long addressSpaceLimit = -1;           // RLIMIT_AS for the child in bytes; -1 leaves it alone
  std::vector<std::string> environment;  // "NAME=value" settings added for the child
  std::string standardOutputFile;        // set: standard output goes to this file ("/dev/full")
};

// Path of a program built in this tree: "morvex", "morvex-pack" or "morvex-image"; an absolute
// path (an outside tool) is taken as it is.
std::string ProgramPath(const std::string& program);

// Runs `program` with `arguments` (argv[0] is added) in `directory`, with no standard input.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const RunOptions& options = {});

// A fresh empty directory under the system's temporary directory, removed with its contents
// when the object goes away.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);  // empty when it cannot be read
bool FileExists(const std::string& path);
bool MakeDirectory(const std::string& path);  // true when it was made
// A symbolic link `link` to `target`; false where this user may not make one (on Windows
// without the privilege, and under Wine).
bool MakeSymbolicLink(const std::string& target, const std::string& link);
bool IsSymbolicLink(const std::string& path);

// Whether RunOptions::fileSizeLimit can stand for a full disk: POSIX has RLIMIT_FSIZE; Windows
// has no limit of the kind, and there a full disk is left to the POSIX runs.
#if defined(_WIN32)
inline constexpr bool kFileSizeLimits = false;
#else
inline constexpr bool kFileSizeLimits = true;
#endif
std::vector<std::string> ListDirectory(const std::string& path);  // sorted names, no . or ..

}  // namespace morvex::testing
