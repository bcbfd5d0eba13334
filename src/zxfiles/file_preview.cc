// file_preview.cc: choosing a view and writing the text ones.
#include "zxfiles/file_preview.h"

#include "zxfiles/basic_listing.h"
#include "zxfiles/byte_dump.h"
#include "zxfiles/screen_formats.h"

namespace morvex {

std::size_t ContentSize(const ZxFile& file) {
  if (!file.hasCatalogue) return file.size;
  return file.length < file.size ? file.length : file.size;
}

ScreenFormat ScreenFormatOf(const ZxFile& file) {
  return file.type == 'C' ? ScreenFormatOfSize(ContentSize(file)) : ScreenFormat::None;
}

PreviewKind ChoosePreview(const ZxFile& file) {
  if (file.type == 'B') return PreviewKind::Basic;
  if (ScreenFormatOf(file) != ScreenFormat::None) return PreviewKind::Screen;
  if (LooksLikeText(file.data, ContentSize(file))) return PreviewKind::Text;
  return PreviewKind::Hex;
}

BasicProgram BasicOf(const ZxFile& file) {
  return file.hasCatalogue ? BasicFromTrdosFile(file.data, file.size, file.start, file.length)
                           : BasicFromRaw(file.data, file.size);
}

void WritePreviewText(const ZxFile& file, PreviewKind kind, TextSink& sink, ListingStyle style) {
  switch (kind) {
    case PreviewKind::Basic:
      ListBasic(BasicOf(file), sink, style);
      return;
    case PreviewKind::Text:
      WriteText(file.data, ContentSize(file), sink);
      return;
    case PreviewKind::Screen:
    case PreviewKind::Hex:
      WriteHexDump(file.data, ContentSize(file),
                   file.hasCatalogue && file.type == 'C' ? file.start : 0, sink);
      return;
  }
}

}  // namespace morvex
