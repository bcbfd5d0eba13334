// zip_member.h: packed entry data wrapped as the one member, "member", of a ZIP archive of
// method 6 (imploded), so that an independent decoder (unzip) can check it.
#pragma once

#include <cstdint>
#include <vector>

#include "explode/explode.h"

namespace morvex::testing {

// A ZIP archive whose member "member" holds `packed`, data of table set `set` that unpack to
// `original`: the set's code descriptions in the ZIP form go in front of the data, and the flags
// say the window (8 KiB for the long-text set, else 4 KiB) and whether literals are coded.
std::vector<uint8_t> ImplodedZipArchive(TableSet set, const std::vector<uint8_t>& packed,
                                        const std::vector<uint8_t>& original);

}  // namespace morvex::testing
