// scan_terminal_cli_test.cc: the built morvex-scan with its output on a pseudo-terminal: the
// progress bar is drawn there, and erased before every report line and at the end; with -q,
// --json - or standard error on a pipe it is never drawn.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

struct TerminalRun {
  bool started = false;
  int exitStatus = -1;
  std::string screen;  // standard output and standard error, in the order they came
};

// Runs `program` in `directory` with standard output and standard error on one raw
// pseudo-terminal (no line-end translation), as a user's terminal shows them.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& directory) {
  TerminalRun run;
  int master = -1;
  int slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return run;
  const std::string path = ProgramPath(program);
  std::vector<std::string> words = arguments;
  words.insert(words.begin(), path);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    close(slave);
    if (chdir(directory.c_str()) != 0) _exit(127);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
  if (child < 0) {
    close(master);
    return run;
  }
  run.started = true;
  char block[4096];
  for (;;) {
    const ssize_t got = read(master, block, sizeof block);
    if (got > 0) {
      run.screen.append(block, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Reads what the terminal shows: each draw of the bar is "\r" + text + "\x1b[K", each erase
// "\r\x1b[K". Returns "" when no text was written over a bar left standing and none is left
// at the end, else what went wrong; `draws` counts the draws.
std::string CheckBar(const std::string& screen, int& draws) {
  const std::string erase = "\x1b[K";
  draws = 0;
  bool standing = false;
  std::size_t at = 0;
  while (at < screen.size()) {
    if (screen[at] == '\r') {
      const std::size_t end = screen.find(erase, at);
      if (end == std::string::npos) return "a bar without its erase at " + std::to_string(at);
      if (end == at + 1) {
        standing = false;  // erased
      } else {
        standing = true;
        ++draws;
      }
      at = end + erase.size();
      continue;
    }
    if (standing) return "text written over the bar: " + screen.substr(at, 40);
    ++at;
  }
  return standing ? "the bar is left standing at the end" : "";
}

class ScanTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string coll = directory_.File("coll");
    ASSERT_EQ(mkdir(coll.c_str(), 0777), 0);
    for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) {
      WriteVolumes(
          coll,
          SingleArchive(name, StreamBytes({StoredEntry("A", 'C', SampleBytes(900, 1))}), name));
    }
    // One that fails, so that lines go to both streams.
    WriteBytes(coll + "/BROKEN.$Z", {1, 2, 3});
  }
  TemporaryDirectory directory_;
};

TEST_F(ScanTerminal, TheBarIsErasedBeforeEveryLineAndAtTheEnd) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"coll"}, std::vector<std::string>{"-v", "coll"},
        std::vector<std::string>{"-x", "out", "coll"}}) {
    SCOPED_TRACE(arguments.front());
    const TerminalRun run = RunOnTerminal("morvex-scan", arguments, directory_.path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 1) << run.screen;
    int draws = 0;
    EXPECT_EQ(CheckBar(run.screen, draws), "") << run.screen;
    EXPECT_GE(draws, 1) << "the bar was never drawn (its last draw is forced)\n" << run.screen;
    EXPECT_NE(run.screen.find("coll/ONE.$Z: ONE: 1 volume"), std::string::npos) << run.screen;
  }
}

TEST_F(ScanTerminal, NoBarWhenQuietOrTheJsonTakesStandardOutputOrErrorsGoToAPipe) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-q", "coll"}, std::vector<std::string>{"--json", "-", "coll"}}) {
    SCOPED_TRACE(arguments.front());
    const TerminalRun run = RunOnTerminal("morvex-scan", arguments, directory_.path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.screen.find('\r'), std::string::npos) << run.screen;
  }
  const RunResult piped = RunProgram("morvex-scan", {"coll"}, directory_.path());
  EXPECT_EQ(piped.standardError.find('\r'), std::string::npos) << piped.standardError;
}

}  // namespace
}  // namespace morvex::testing
