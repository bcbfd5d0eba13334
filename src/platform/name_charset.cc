// name_charset.cc: UTF-8 checks, and conversions through the system's iconv (on Windows, its
// code pages).
#include "platform/name_charset.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>

#include <cstring>
#else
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

// iconv_open's failure is the handle (iconv_t)-1, as the C library defines it.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

bool CharsetKnown(const std::string& charset) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == kNoConverter) return false;
  iconv_close(converter);
  return true;
}

bool ConvertToUtf8(const std::string& charset, std::string_view text, std::string& utf8) {
  utf8.clear();
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == kNoConverter) return false;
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

namespace {

// The Windows code page that a charset's name gives: "CP866", "IBM866", "WINDOWS-1251", the
// number alone, KOI8-R, KOI8-U or ISO-8859-1 to 9, in either case; 0 when it is none that this
// system has.
UINT CodePageOf(const std::string& charset) {
  std::string name;
  for (const char c : charset) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  for (const char* prefix : {"CP", "IBM", "WINDOWS-"}) {
    const std::size_t length = std::strlen(prefix);
    if (name.compare(0, length, prefix) == 0) {
      name.erase(0, length);
      break;
    }
  }
  if (name == "UTF-8" || name == "UTF8") return CP_UTF8;
  if (name == "KOI8-R") return 20866;
  if (name == "KOI8-U") return 21866;
  if (name == "LATIN1") return 28591;
  if (name.compare(0, 9, "ISO-8859-") == 0 && name.size() == 10 && name[9] >= '1' &&
      name[9] <= '9') {
    return 28590 + static_cast<UINT>(name[9] - '0');
  }
  if (name.empty() || name.size() > 5) return 0;
  UINT page = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return 0;
    page = page * 10 + static_cast<UINT>(c - '0');
  }
  return IsValidCodePage(page) ? page : 0;
}

}  // namespace

std::string Utf8OfWide(const wchar_t* text, std::size_t length) {
  if (length == 0 || length > 0x7FFFFFFF / 4) return {};
  const int units = static_cast<int>(length);
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), needed, nullptr, nullptr) !=
      needed) {
    return {};
  }
  return utf8;
}

bool CharsetKnown(const std::string& charset) { return CodePageOf(charset) != 0; }

bool ConvertToUtf8(const std::string& charset, std::string_view text, std::string& utf8) {
  utf8.clear();
  const UINT page = CodePageOf(charset);
  if (page == 0) return false;
  if (text.empty()) return true;
  if (text.size() > 0x7FFFFFFF / 4) return false;
  const int inLength = static_cast<int>(text.size());
  // A byte the code page does not map makes the conversion fail, as iconv's does elsewhere.
  const int wideLength =
      MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0);
  if (wideLength <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), inLength, wide.data(),
                          wideLength) != wideLength) {
    return false;
  }
  utf8 = Utf8OfWide(wide.data(), wide.size());
  return !utf8.empty();
}

#endif

}  // namespace morvex
