// device_names.h: the names that Windows gives to devices (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, CONIN$, CONOUT$), in any case and with any extension, in any folder: a file
// opened or created under such a name is the device. Hosts on which this holds say so with
// Host::NameIsDevice; an output name that is a device gets '_' after its base.
#pragma once

#include <string>

#include "platform/host.h"

namespace morvex {

// True when the last component of `name` (after the last '/' or '\') names a device: its base,
// up to the first '.' or ':' and without trailing blanks, is a device name in any case.
[[nodiscard]] bool IsReservedDeviceName(const char* name);

// Where the base of the last component of `name` ends: the index of its first '.' (or ':'),
// or the length of `name` when it has none.
[[nodiscard]] std::size_t DeviceBaseEnd(const char* name);

// `path` itself, or, when the host says it names a device, `path` with '_' appended to the base
// of its last component (CON.$C becomes CON_.$C, out/lpt1.scl becomes out/lpt1_.scl).
[[nodiscard]] std::string OutsideDeviceNames(Host& host, const std::string& path);

}  // namespace morvex
