// messages.cc: the usage text and the fatal error messages.
#include "frontend/messages.h"

namespace morvex {
namespace {

// Indexed by the FatalError number minus 1; each has at most one string placeholder.
constexpr const char* kFatalMessages[8] = {
    "can't open archive %s",
    "invalid Hobeta file %s",
    "unexpected archive end",
    "probably missing volume %s",
    "too long archive (10 volumes max!)",
    "%s isn't a Kelpa archive!",
    "insufficient memory",
    "can't create %s (disk is fool?)",
};

}  // namespace

int PrintUsage(Host& platform) {
  Print(platform,
        "\nUsage:  morvex [options] filename[.$z]\n\n Valid options are:\n"
        "-v       View archive contents\n-t       Test archive integrity\n");
  return -1;
}

int FatalExit(Host& platform, int number, const char* argument) {
  Print(platform, "\nError: ");
  const char* message = kFatalMessages[number - 1];
  // A message without a placeholder ignores the argument.
  switch (number) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
      Print(platform, message, argument != nullptr ? argument : "");
      break;
    default:
      Print(platform, "%s", message);
      break;
  }
  Print(platform, "\n");
  return number;
}

}  // namespace morvex
