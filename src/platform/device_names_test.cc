// Tests of the Windows device-name rule: which names are devices, and how an output name
// steers clear of them where names are devices and only there.
#include "platform/device_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_host.h"

namespace morvex {
namespace {

TEST(DeviceNames, DevicesInAnyCaseWithAnyExtensionInAnyFolder) {
  // "CON .txt" passes because the base stops at the '.' and then drops its trailing blank; "NUL:"
  // passes because a ':' ends the base too.
  for (const char* name :
       {"CON",  "con",      "Prn",    "AUX",     "nul",        "COM1",         "com9",
        "LPT1", "lpt9",     "CON.$C", "NUL.$Z0", "aux.txt.gz", "dir/COM3.scl", "a\\b\\LPT2.trd",
        "CON ", "CON .txt", "NUL:",   "CONIN$",  "conout$",    "COM\xC2\xB9"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsReservedDeviceName(name));
  }
  // Near misses on each part of the rule: COM0 and COM10 lie outside 1 to 9, CON/file has its
  // device name in a folder part, and C2 B4 shares only its first byte with the superscript
  // digits.
  for (const char* name :
       {"", "CONS", "CO", "COM", "COM0", "COM10", "LPT", "LPT0", "NULL.$C", "CON_.$C", "XCON",
        "_CON", "CON/file", "a.CON", "COM\xC2\xB4", "PROG.$B"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsReservedDeviceName(name));
  }
}

TEST(DeviceNames, AnOutputNameGetsAnUnderscoreAfterItsBaseOnlyWhereNamesAreDevices) {
  MemoryHost windows;
  windows.windowsDeviceNames = true;
  MemoryHost plain;
  struct Case {
    const char* path;
    const char* onWindows;
  };
  // In dir.d\AUX.trd the folder's own '.' must not end the base: the last component starts at
  // index 6, its base ends at 9, and the '_' goes in there.
  const Case cases[] = {{"CON.$Z", "CON_.$Z"},    {"out/lpt1.scl", "out/lpt1_.scl"},
                        {"nul", "nul_"},          {"dir.d\\AUX.trd", "dir.d\\AUX_.trd"},
                        {"GAMES.$Z", "GAMES.$Z"}, {"CONSOLE.scl", "CONSOLE.scl"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OutsideDeviceNames(windows, c.path), c.onWindows);
    EXPECT_EQ(OutsideDeviceNames(plain, c.path), c.path);
  }
}

}  // namespace
}  // namespace morvex
