// run_binary_windows.cc: the Windows form of run_binary.h: CreateProcessW with captured pipes,
// temporary directories under the user's temporary folder, and file helpers over the wide API.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "support/run_binary.h"

namespace morvex::testing {
namespace {

// Starts a test program as a child process and hands back what it printed and how it ended, and
// gives the tests scratch folders and small file helpers. Paths and arguments travel as UTF-8
// std::string and are turned into UTF-16 just before a Windows call; names read back from the
// system go the other way. RunProgram quotes the arguments into one command line, drains both
// pipes until the child closes them, and only then waits for its exit code. The raw output is kept
// beside a copy with LF line ends, so a test can check either.
std::wstring Wide(const std::string& text) {
  // The conversion call reports an error for a length of zero, so empty text is answered before
  // it.
  if (text.empty()) return {};
  const int needed =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), needed);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), needed,
                      nullptr, nullptr);
  return narrow;
}

std::filesystem::path PathOf(const std::string& path) { return std::filesystem::path(Wide(path)); }

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// blank, a tab or a quote, with the backslashes before a quote (or the closing one) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  // An empty argument fails this test on purpose: it has to appear as "" on the line, or the
  // program would receive one argument fewer.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only in front of a quote. One backslash and a quote become
    // three backslashes and a quote: two for the backslash, one to escape the quote. Before other
    // characters the count passes through unchanged.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

void ReadAll(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  // The loop ends when ReadFile fails, which is how a pipe reports that its last write handle has
  // been closed.
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
    into.append(buffer, got);
}

std::string WithoutCr(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only directly before an LF. A doubled one stays visible: CR CR LF comes out as CR
    // LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

bool IsAbsolute(const std::string& path) {
  return (path.size() > 2 && path[1] == ':') ||
         (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

}  // namespace

std::string ProgramPath(const std::string& program) {
  if (IsAbsolute(program)) return program;
  return std::string(MORVEX_BINARY_DIR) + "/" + program + ".exe";
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const RunOptions& options) {
  // Refused loudly, so that a test relying on environment settings cannot pass without them.
  if (!options.environment.empty()) throw std::runtime_error("no environment settings on Windows");
  RunResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  // Both ends of each pipe were created inheritable, but the child needs the write ends only; the
  // read ends stay with this process.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  // Standard input is the null device, so a program that reads it gets end of file at once instead
  // of waiting for a console.
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  HANDLE output = outWrite;
  // With an output file the child writes there instead of into the pipe, and rawStandardOutput
  // stays empty.
  if (!options.standardOutputFile.empty()) {
    output = CreateFileW(Wide(options.standardOutputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                         &inherit, CREATE_ALWAYS, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the output file");
  }

  const std::wstring path = Wide(ProgramPath(program));
  std::wstring line;
  AppendQuoted(line, path);
  for (const std::string& argument : arguments) {
    line += L' ';
    AppendQuoted(line, Wide(argument));
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process = {};
  const std::wstring folder = Wide(directory);
  // The program is named separately from the command line, so no search for it takes place. The
  // line goes in through data() because CreateProcessW needs a buffer it may write to.
  const BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &startup, &process);
  // This process must give up its own write ends before reading: while one is open the pipe never
  // reports its end, and ReadAll would wait for ever.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (output != outWrite) CloseHandle(output);
  CloseHandle(input);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("cannot start " + ProgramPath(program));
  }
  // The two pipes are drained at the same time. Read one after the other, a child that fills the
  // second would block while this process still waits on the first.
  std::thread errors([&] { ReadAll(errRead, result.rawStandardError); });
  ReadAll(outRead, result.rawStandardOutput);
  errors.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.fullExitStatus = code;
  // Keeps the low 8 bits, as a POSIX exit status does: 0xFFFFFFFF becomes 255.
  result.exitStatus = static_cast<int>(code & 0xFF);
  result.standardOutput = WithoutCr(result.rawStandardOutput);
  result.standardError = WithoutCr(result.rawStandardError);
  return result;
}

TemporaryDirectory::TemporaryDirectory() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  // A result above MAX_PATH is the size the call would have needed, and base then holds no usable
  // path.
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // GetTempPathW ends its path with a backslash, so none is added. The process id keeps test
    // programs running side by side apart, and the counter separates directories within one
    // process.
    const std::wstring candidate = std::wstring(base) + L"morvex-test-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++counter);
    // Creating the directory is itself the check that the name is free; a leftover from an earlier
    // run makes it fail, and the next number is tried.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = Narrow(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code error;
  // The error_code form does not throw for file system errors, so a file still in use leads to a
  // message rather than an exception out of a destructor.
  std::filesystem::remove_all(PathOf(path_), error);
  if (error) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed through the write, so this one check covers both.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeDirectory(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

bool IsSymbolicLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test an absent path would
  // count as a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  std::wstring to = Wide(target);
  std::replace(to.begin(), to.end(), L'/', L'\\');
  // Wine 8 says yes and makes nothing: the link counts only when it is there.
  return CreateSymbolicLinkW(Wide(link).c_str(), to.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
         IsSymbolicLink(link);
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(path), error)) {
    names.push_back(Narrow(entry.path().filename().wstring()));
  }
  // Byte order puts capitals before small letters, as in "CON_.$Z", "data"; expected lists must
  // follow it.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace morvex::testing
