// name_charset.h: names as UTF-8: telling valid UTF-8 apart, and converting a name from a
// charset that the system knows (CP866, CP437, KOI8-R, ...). Which charset a name is in is left
// to its reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvex {

// The length of the UTF-8 sequence that starts at `text[i]` (1 to 4), or 0 when no valid one
// starts there (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// True when the whole of `text` is valid UTF-8.
[[nodiscard]] bool IsValidUtf8(std::string_view text);

// True when the system converts names from `charset` to UTF-8.
[[nodiscard]] bool CharsetKnown(const std::string& charset);

// Converts `text` from `charset` to UTF-8 into `utf8`. Returns false when the charset is not
// known or `text` holds a byte that it does not map (`utf8` is then left empty).
[[nodiscard]] bool ConvertToUtf8(const std::string& charset, std::string_view text,
                                 std::string& utf8);

#if defined(_WIN32)
// The `length` UTF-16 units of `text`, as Windows gives names and paths, in UTF-8.
[[nodiscard]] std::string Utf8OfWide(const wchar_t* text, std::size_t length);
#endif

}  // namespace morvex
