// system_host.h: the host and the argument vector of a real run on the system the program was
// built for: PosixHost, or WindowsHost with the arguments taken as UTF-8 from the wide command
// line. What the programs' mains use.
#pragma once

#include <string>
#include <vector>

#if defined(_WIN32)
#include "platform/windows_host.h"
#else
#include "platform/posix_host.h"
#endif

namespace morvex {

#if defined(_WIN32)
using SystemHost = WindowsHost;
#else
using SystemHost = PosixHost;
#endif

// The arguments of main() in the form the programs take them: on POSIX as they came (nothing
// is allocated, so a run short of memory from its first request still reports it), on Windows
// re-read from the wide command line, as UTF-8.
class SystemArguments {
 public:
  SystemArguments(int argc, char** argv) : count(argc), values(argv) {
#if defined(_WIN32)
    copies = WideCommandLineArguments();
    if (copies.empty()) return;
    for (std::string& argument : copies) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    count = static_cast<int>(copies.size());
    values = pointers.data();
#endif
  }
  int Count() const { return count; }
  char** Values() const { return values; }

 private:
  int count;
  char** values;
#if defined(_WIN32)
  std::vector<std::string> copies;
  std::vector<char*> pointers;
#endif
};

// Started without arguments in a console window of its own (from Explorer: no other process
// shares the console), a program's window would close with its usage text still unread: on
// Windows this waits for a key then. Does nothing anywhere else, nor when arguments were given,
// a shell started the program, or standard input is not that console.
#if defined(_WIN32)
void HoldOwnConsoleWindow(const SystemArguments& arguments);
#else
inline void HoldOwnConsoleWindow(const SystemArguments&) {}
#endif

}  // namespace morvex
