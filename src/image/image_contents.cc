// image_contents.cc: the files bound for the image.
#include "image/image_contents.h"

#include <utility>

#include "archive/printable.h"

namespace morvex {

std::string QuotedTrdosName(const std::array<uint8_t, kTrdosNameSize>& name, uint8_t type) {
  std::size_t length = name.size();
  while (length > 1 && name[length - 1] == ' ') --length;
  std::string text = "\"";
  for (std::size_t i = 0; i < length; ++i) text += AsciiPrintable(name[i]);
  text += '.';
  text += AsciiPrintable(type);
  text += '"';
  return text;
}

void AddToImage(Host& platform, ImageContents& contents, TrdosFile file,
                const std::string& origin) {
  const std::string shown = QuotedTrdosName(file.name, file.type);
  if (file.name[0] == kEndOfCatalogue || file.name[0] == kDeletedFile) {
    PrintError(platform, "%s: %s: %s: a name that begins with byte %d reads as %s; left out\n",
               kImageProgram, origin.c_str(), shown.c_str(), file.name[0],
               file.name[0] == kEndOfCatalogue ? "the end of the catalogue" : "a deleted file");
    ++contents.leftOut;
    return;
  }
  for (std::size_t i = 0; i < contents.files.size(); ++i) {
    const TrdosFile& earlier = contents.files[i];
    if (earlier.name == file.name && earlier.type == file.type) {
      PrintError(platform,
                 "%s: warning: %s from %s has the name and type of the one from %s; both are "
                 "kept, and TR-DOS finds the first\n",
                 kImageProgram, shown.c_str(), origin.c_str(), contents.origins[i].c_str());
      break;
    }
  }
  if (contents.verbose) {
    PrintError(platform, "%s: %s from %s: %d sector%s\n", kImageProgram, shown.c_str(),
               origin.c_str(), file.sectors, file.sectors == 1 ? "" : "s");
  }
  contents.files.push_back(std::move(file));
  contents.origins.push_back(origin);
}

}  // namespace morvex
