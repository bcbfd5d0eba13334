// run_binary.cc: fork and exec with captured pipes, and temporary directories for the tests.
#include "support/run_binary.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morvex::testing {

// Runs programs as child processes for the tests and offers a scratch directory and small file
// helpers. RunProgram prepares its arguments, forks, lets the child redirect its streams and exec,
// then drains both pipes to their end before it reaps the child. The helpers differ on failure:
// writing throws, while reading or listing a path that cannot be opened gives an empty result.
std::string ProgramPath(const std::string& program) {
  if (!program.empty() && program[0] == '/') return program;
  return std::string(MORVEX_BINARY_DIR) + "/" + program;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const RunOptions& options) {
  RunResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  const std::string path = ProgramPath(program);
  std::vector<std::string> argumentCopies;
  argumentCopies.push_back(path);
  argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argumentCopies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // putenv keeps a pointer to the string it is given, so the child needs writable copies that live
  // until exec.
  std::vector<std::string> settings = options.environment;

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  // The child leaves through _exit alone, so it never flushes buffers or runs destructors
  // inherited from the parent. Statuses 125, 126 and 127 mark a failed output file, chdir and
  // exec.
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    if (options.standardOutputFile.empty()) {
      dup2(outPipe[1], 1);
    } else {
      const int out = open(options.standardOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(125);
      dup2(out, 1);
    }
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (options.fileSizeLimit >= 0) {
      struct rlimit limit;
      limit.rlim_cur = static_cast<rlim_t>(options.fileSizeLimit);
      limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
      // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
      // instead of killing the program.
      signal(SIGXFSZ, SIG_IGN);
    }
    if (options.addressSpaceLimit >= 0) {
      struct rlimit limit;
      limit.rlim_cur = static_cast<rlim_t>(options.addressSpaceLimit);
      limit.rlim_max = static_cast<rlim_t>(options.addressSpaceLimit);
      setrlimit(RLIMIT_AS, &limit);
    }
    for (std::string& setting : settings) putenv(setting.data());
    // Comes after the output file is opened, so a relative standardOutputFile is taken from the
    // parent's directory, not from `directory`.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held these write ends, the pipes would never report end of file and the loop
  // below would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    // Both pipes are watched together; reading one to its end first could block forever on a child
    // stuck writing to the other, full one.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up also leads to a read, since data may still be waiting. A finished pipe has
      // descriptor -1, which poll passes over.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.standardOutput : result.standardError).append(buffer, got);
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gets -1 here, which the cast below turns into 4294967295.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (WIFSIGNALED(status)) result.endingSignal = WTERMSIG(status);
  result.rawStandardOutput = result.standardOutput;
  result.rawStandardError = result.standardError;
  result.fullExitStatus = static_cast<uint32_t>(result.exitStatus);
  return result;
}

TemporaryDirectory::TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/morvex-test-XXXXXX";
  // mkdtemp writes the real name over the X's in place, so `pattern` holds the finished path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // Directories made read-only by a test must become writable again to be removed.
  const std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  // The status is that of rm, the last command. A failure is only printed, because a destructor
  // must not throw.
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this check also catches a missing
  // directory.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat does not follow links, so a dangling link counts as existing, and so does a directory.
bool FileExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// Gives false if the path already exists, and does not create missing parents.
bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

// The target need not exist; a relative one is resolved from the link's own directory.
bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  // readdir promises no order, so sorting lets tests compare against a fixed list; the order is by
  // bytes, with "damaged" before "f1.$C".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace morvex::testing
