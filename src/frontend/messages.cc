// messages.cc: the usage text and the fatal error messages.
#include "frontend/messages.h"

namespace morvex {
namespace {

// Indexed by the FatalError number minus 1: morvex's message, with at most one string
// placeholder, and the short form that the companion tools print after the volume's name.
struct FatalText {
  const char* message;
  const char* summary;
};
constexpr FatalText kFatalTexts[8] = {
    {"can't open archive %s", "can't open the archive"},
    {"invalid Hobeta file %s", "not a valid Hobeta file"},
    {"unexpected archive end", "unexpected archive end"},
    {"probably missing volume %s", "probably missing volume"},
    {"too long archive (10 volumes max!)", "too long archive (10 volumes max)"},
    {"%s isn't a Kelpa archive!", "not a Kelpa archive"},
    {"insufficient memory", "insufficient memory"},
    {"can't create %s (disk is fool?)", "can't create the file"},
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
  const char* message = kFatalTexts[number - 1].message;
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

const char* FatalSummary(int number) {
  if (number < 1 || number > 8) return "unreadable archive";
  return kFatalTexts[number - 1].summary;
}

}  // namespace morvex
