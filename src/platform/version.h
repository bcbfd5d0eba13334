// version.h: the version of the programs and the library, as the build names it (the project
// version in CMakeLists.txt, its one home). morvex itself keeps the version its banner states.
#pragma once

namespace morvex {

// "MAJOR.MINOR", for instance "1.0".
[[nodiscard]] const char* ProgramVersion();

}  // namespace morvex
