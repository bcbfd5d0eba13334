// printable.h: how a name's raw bytes are shown. There are two rules, each deliberate, and each
// defined here once.
#pragma once

#include <cstdint>

namespace morvex {

// The archive's rule, for every name morvex shows: the listing, the per-entry lines and the
// archive's own name. A byte below 0x20 or above 0x7F shows as '?'; 0x7F itself (DEL) stays as
// it is. morvex has always shown names this way, and its output must not change. (The names of
// extracted files start from these shown names; output_file.cc turns '?' and DEL into '_'.)
[[nodiscard]] inline char ArchivePrintable(uint8_t byte) {
  return byte < 0x20 || byte > 0x7F ? '?' : static_cast<char>(byte);
}

// The companion tools' rule, for names in their messages and reports, and for what they accept
// as a disk label: printable ASCII only, 0x20 to 0x7E. DEL is a control character that a
// terminal does not show, so here it shows as '?' like the others.
[[nodiscard]] inline bool IsPrintableAscii(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }
[[nodiscard]] inline char AsciiPrintable(uint8_t byte) {
  return IsPrintableAscii(byte) ? static_cast<char>(byte) : '?';
}

}  // namespace morvex
