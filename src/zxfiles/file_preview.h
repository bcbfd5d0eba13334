// file_preview.h: which view suits a ZX Spectrum file (a picture, a BASIC listing, text or a
// hex dump) and the text of the views that are text. Drawing a screen is screen_image's job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxfiles/basic_listing.h"
#include "zxfiles/screen_formats.h"
#include "zxfiles/text_sink.h"

namespace morvex {

enum class PreviewKind : int {
  Screen = 0,  // type C of a screen format's size: a picture
  Basic = 1,   // type B: a BASIC listing
  Text = 2,    // text-like data
  Hex = 3,     // anything else
};

// A file as its TR-DOS catalogue describes it. With `hasCatalogue` false the data stand alone
// (a raw file whose type the user named): `start` and `length` are not looked at.
struct ZxFile {
  uint8_t type = 0;
  uint16_t start = 0;
  uint16_t length = 0;
  bool hasCatalogue = false;
  const uint8_t* data = nullptr;  // what the file holds: its sectors, or a raw file's bytes
  std::size_t size = 0;
};

// The bytes that are the file's contents: the first `length` bytes of the data (a catalogued
// file's sectors are padded out), or all of a raw file.
[[nodiscard]] std::size_t ContentSize(const ZxFile& file);

// The screen format of a file of type C whose contents are as long as one format's files
// (screen_formats.h), else None.
[[nodiscard]] ScreenFormat ScreenFormatOf(const ZxFile& file);

// The BASIC program of a file: a catalogued file's by its start and length fields, a raw one's
// with its trailer (basic_listing.h).
[[nodiscard]] BasicProgram BasicOf(const ZxFile& file);

// The view for the file: Basic for type B, Screen for a file of a screen format, Text when the
// contents look like text, Hex otherwise.
[[nodiscard]] PreviewKind ChoosePreview(const ZxFile& file);

// Writes the text of a view: the listing for Basic, the text for Text, a hex dump of the
// contents for Hex and Screen, its addresses from the start field of a catalogued code file.
// A Basic listing in `style` (basic_listing.h).
void WritePreviewText(const ZxFile& file, PreviewKind kind, TextSink& sink,
                      ListingStyle style = {});

}  // namespace morvex
