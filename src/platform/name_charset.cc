// name_charset.cc: UTF-8 checks, and conversions through the system's iconv.
#include "platform/name_charset.h"

#include <cstdint>

#if !defined(_WIN32)
#include <iconv.h>
#endif

namespace morvex {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and points past the last one are not UTF-8.
  if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
      (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

#if !defined(_WIN32)

bool CharsetKnown(const std::string& charset) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
}

bool ConvertToUtf8(const std::string& charset, std::string_view text, std::string& utf8) {
  utf8.clear();
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // A byte of a single-byte charset becomes at most 4 bytes of UTF-8; multi-byte ones less.
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
  const bool ok = done != static_cast<std::size_t>(-1) && inLeft == 0 &&
                  iconv(converter, nullptr, nullptr, &to, &toLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!ok) return false;
  out.resize(out.size() - toLeft);
  utf8 = std::move(out);
  return true;
}

#else

// The Windows build converts with the system's code pages; until then it knows no charset.
bool CharsetKnown(const std::string&) { return false; }

bool ConvertToUtf8(const std::string&, std::string_view, std::string& utf8) {
  utf8.clear();
  return false;
}

#endif

}  // namespace morvex
