// image_contents.cc: the files bound for the image.
#include "image/image_contents.h"

#include <algorithm>
#include <utility>

#include "archive/format.h"
#include "archive/printable.h"

namespace morvex {

void NoteMessage(ImageContents& contents, const std::string& text) {
  if (contents.quiet && text.rfind("warning: ", 0) == 0) return;
  if (contents.messages.size() < kMessagesHeld) {
    contents.messages.push_back(text);
  } else {
    ++contents.messagesNotHeld;
  }
}

void PrintHeldMessages(Host& host, ImageContents& contents) {
  for (const std::string& message : contents.messages) {
    PrintError(host, "%s: %s\n", kImageProgram, message.c_str());
  }
  if (contents.duplicates > kDuplicatesShown && !contents.quiet) {
    const int more = contents.duplicates - kDuplicatesShown;
    PrintError(host, "%s: warning: %d more %s the name and type of one before; all kept\n",
               kImageProgram, more, more == 1 ? "file has" : "files have");
  }
  if (contents.messagesNotHeld > 0) {
    PrintError(host, "%s: %ld more messages like those above\n", kImageProgram,
               contents.messagesNotHeld);
  }
  contents.messages.clear();
  contents.messagesNotHeld = 0;
}

namespace {

std::string NameKey(const TrdosFile& file) {
  std::string key(file.name.begin(), file.name.end());
  key += static_cast<char>(file.type);
  return key;
}

// True for a later volume of an archive set put on as it is: the format names every one of
// them "********" with type "Z" and start "IP", so that they all share one name.
bool IsLaterVolume(const TrdosFile& file) {
  uint8_t marker[kLaterVolumeMarkerSize];
  std::copy(file.name.begin(), file.name.end(), marker);
  marker[kTrdosNameSize] = file.type;
  marker[kTrdosNameSize + 1] = static_cast<uint8_t>(file.start & 0xFF);
  marker[kTrdosNameSize + 2] = static_cast<uint8_t>(file.start >> 8);
  return std::equal(marker, marker + kLaterVolumeMarkerSize, kLaterVolumeMarker);
}

// The set a volume's file name belongs to: the name without its volume digit.
std::string SetOfVolume(const std::string& origin) {
  const char last = origin.empty() ? '\0' : origin.back();
  return last >= '0' && last <= '9' ? origin.substr(0, origin.size() - 1) : origin;
}

}  // namespace

void NoteFileOnDisk(ImageContents& contents, const TrdosFile& file, const std::string& image) {
  contents.namesOnDisk.emplace(NameKey(file), image);
}

void StartNextDisk(ImageContents& contents) {
  contents.files.clear();
  contents.origins.clear();
  contents.names.clear();
  contents.sectors = 0;
}

namespace {

// True when `file` does not fit the disk being filled.
bool PassesLimit(const ImageContents& contents, const TrdosFile& file) {
  return contents.files.size() + 1 > contents.maxFiles ||
         contents.sectors + file.sectors > contents.maxSectors;
}

}  // namespace

void AddToImage(Host& host, ImageContents& contents, TrdosFile file, const std::string& origin) {
  if (contents.limitPassed) return;
  const std::string shown = QuotedTrdosName(file.name, file.type);
  if (NameReadsAsMark(file)) {
    NoteMessage(contents, origin + ": " + shown + ": " + MarkNameText(file) + "; left out");
    ++contents.leftOut;
    return;
  }
  if (PassesLimit(contents, file) && contents.diskFull && !contents.files.empty()) {
    std::string error;
    if (!contents.diskFull(contents, error)) {
      contents.limitPassed = true;
      contents.limitError = error;
      return;
    }
  }
  if (contents.files.size() + 1 > contents.maxFiles) {
    contents.limitPassed = true;
    contents.limitError = shown + " from " + origin + " would be file " +
                          std::to_string(contents.files.size() + 1) + ": " + contents.formatName +
                          " holds " + std::to_string(contents.maxFiles) + " files at most";
    return;
  }
  if (contents.sectors + file.sectors > contents.maxSectors) {
    contents.limitPassed = true;
    contents.limitError = shown + " from " + origin + " brings the files to " +
                          std::to_string(contents.sectors + file.sectors) +
                          " sectors: " + contents.formatName + " has " +
                          std::to_string(contents.maxSectors) + " free";
    return;
  }
  std::string key = NameKey(file);
  if (const auto onDisk = contents.namesOnDisk.find(key); onDisk != contents.namesOnDisk.end()) {
    if (++contents.duplicates <= kDuplicatesShown) {
      NoteMessage(contents, "warning: " + shown + " from " + origin +
                                " has the name and type of a file already on " + onDisk->second +
                                "; both are kept, and TR-DOS finds the one already there");
    }
  }
  const auto [earlier, added] = contents.names.emplace(std::move(key), contents.files.size());
  if (!added && IsLaterVolume(file)) {
    // The format's own layout, not a mistake of the user's: said once for each set.
    if (contents.setsWarned.emplace(SetOfVolume(origin), true).second) {
      NoteMessage(contents, "warning: the later volumes from " + SetOfVolume(origin) +
                                " share the name " + shown + " with the one from " +
                                contents.origins[earlier->second] +
                                ", as the format names them; all are kept");
    }
  } else if (!added && ++contents.duplicates <= kDuplicatesShown) {
    NoteMessage(contents, "warning: " + shown + " from " + origin +
                              " has the name and type of the one from " +
                              contents.origins[earlier->second] +
                              "; both are kept, and TR-DOS finds the first");
  }
  if (contents.verbose) {
    Print(host, "%s: %s from %s: %d sector%s\n", kImageProgram, shown.c_str(), origin.c_str(),
          file.sectors, file.sectors == 1 ? "" : "s");
  }
  contents.sectors += file.sectors;
  contents.files.push_back(std::move(file));
  contents.origins.push_back(origin);
}

}  // namespace morvex
