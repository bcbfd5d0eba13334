// device_names.cc: the Windows device-name rule, as plain string work that every host can ask.
#include "platform/device_names.h"

#include <cstring>

namespace morvex {
namespace {

const char* LastComponent(const char* name) {
  const char* start = name;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') start = c + 1;
  }
  return start;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(const char* text, std::size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (Upper(text[i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

std::size_t DeviceBaseEnd(const char* name) {
  const char* component = LastComponent(name);
  const char* end = component;
  while (*end != '\0' && *end != '.' && *end != ':') ++end;
  return static_cast<std::size_t>(end - name);
}

bool IsReservedDeviceName(const char* name) {
  const char* base = LastComponent(name);
  std::size_t length = static_cast<std::size_t>(name + DeviceBaseEnd(name) - base);
  while (length > 0 && base[length - 1] == ' ') --length;
  for (const char* word : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (SameLetters(base, length, word)) return true;
  }
  // COM1 to COM9 and LPT1 to LPT9; Windows takes the superscript digits 1, 2 and 3 (in UTF-8
  // C2 B9, C2 B2, C2 B3) for them as well.
  if (length < 4 || !(SameLetters(base, 3, "COM") || SameLetters(base, 3, "LPT"))) return false;
  if (length == 4) return base[3] >= '1' && base[3] <= '9';
  return length == 5 && base[3] == '\xC2' &&
         (base[4] == '\xB9' || base[4] == '\xB2' || base[4] == '\xB3');
}

std::string OutsideDeviceNames(Host& host, const std::string& path) {
  if (!host.NameIsDevice(path.c_str())) return path;
  const std::size_t end = DeviceBaseEnd(path.c_str());
  return path.substr(0, end) + '_' + path.substr(end);
}

}  // namespace morvex
