// messages.h: the texts that end a run early: the usage text and the numbered fatal errors, in
// morvex's words and in the short form that the companion tools use.
#pragma once

#include "platform/platform.h"

namespace morvex {

// Prints the usage text. Returns -1, the exit status that goes with it.
[[nodiscard]] int PrintUsage(Host& platform);

// Prints "\nError: " and the message of FatalError `number` (1 to 8) with `argument` in place of
// its placeholder, then a line end. Returns `number`, the exit status that goes with it.
[[nodiscard]] int FatalExit(Host& platform, int number, const char* argument);

// The short form of FatalError `number` for the companion tools' messages, without a name
// ("probably missing volume"); "unreadable archive" for a number that is not a FatalError.
[[nodiscard]] const char* FatalSummary(int number);

}  // namespace morvex
