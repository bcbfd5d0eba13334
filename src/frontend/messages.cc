// messages.cc: the banner, the usage text and the fatal error messages.
#include "frontend/messages.h"

#include <cstring>

#include "frontend/session.h"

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

void WriteBanner(TextOut& out) {
  WriteText(out, "%s",
            "MORVEX 1.0 - extract utility for Kelpa archives (ZX Spectrum)\n"
            "Lists, tests and extracts NAME.$Z and NAME.$Z0-9 volumes: stored and imploded "
            "files.\n");
}

void WriteUsage(TextOut& out) {
  WriteText(out, "%s",
            "\nUsage:  morvex [options] filename[.$z]\n\n Valid options are:\n"
            "-v       View archive contents\n-t       Test archive integrity\n");
}

const char* FatalMessage(FatalError error) {
  const int number = static_cast<int>(error);
  if (number < 1 || number > 8) return "";
  return kFatalTexts[number - 1].message;
}

const char* FatalSummary(FatalError error) {
  const int number = static_cast<int>(error);
  if (number < 1 || number > 8) return "unreadable archive";
  return kFatalTexts[number - 1].summary;
}

void WriteFatalText(TextOut& out, FatalError error, const char* argument) {
  // The argument is written as it is, however long: it may be a name as the user typed it.
  const char* message = FatalMessage(error);
  const char* placeholder = std::strstr(message, "%s");
  if (placeholder == nullptr) {
    out.Write(message, std::strlen(message));  // a message without a placeholder ignores it
  } else {
    out.Write(message, static_cast<std::size_t>(placeholder - message));
    if (argument != nullptr) out.Write(argument, std::strlen(argument));
    out.Write(placeholder + 2, std::strlen(placeholder + 2));
  }
}

std::string FatalText(FatalError error, const char* argument) {
  std::string text;
  StringOut out(text);
  WriteFatalText(out, error, argument);
  return text;
}

void WriteFatalError(TextOut& out, FatalError error, const char* argument) {
  WriteText(out, "\nError: ");
  WriteFatalText(out, error, argument);
  WriteText(out, "\n");
}

int PrintUsage(Host& host) {
  ConsoleOut console(host);
  WriteUsage(console);
  return -1;
}

int FatalExit(Host& host, FatalError error, const char* argument) {
  ConsoleOut console(host);
  WriteFatalError(console, error, argument);
  return static_cast<int>(error);
}

}  // namespace morvex
