// image_contents.h: the files bound for the image, gathered input by input, with where each
// came from, the labels the inputs offer and a count of what was left out. Decides which files
// may go on a disk at all, meets the format's limits as soon as a file passes them, and warns of
// duplicate names; holds the messages until the run can say first what matters most. Reading
// inputs is left to others.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "trdos/trdos_file.h"

namespace morvex {

inline constexpr char kImageProgram[] = "morvex-image";

// Duplicate names warned of one by one; the rest are counted in one line.
inline constexpr int kDuplicatesShown = 3;

// Messages held for the end of the run; the rest are counted in one line.
inline constexpr std::size_t kMessagesHeld = 100;

struct ImageContents {
  std::vector<TrdosFile> files;
  std::vector<std::string> origins;  // the input each file came from, as typed
  bool verbose = false;              // name every file added, on standard output
  bool quiet = false;                // no warnings of what still goes in (errors stay)
  bool ignoreChecksum = false;       // take Hobeta headers and tape blocks whose checksum alone
                                     // is wrong
  bool asIs = false;                 // Hobeta files, archive volumes too, go on as they are
  bool haveTrdLabel = false;         // a .trd input has offered its label
  std::array<uint8_t, kTrdosNameSize> trdLabel{};
  bool haveArchiveLabel = false;  // an archive has offered its own name as the label
  std::array<uint8_t, kTrdosNameSize> archiveLabel{};  // the archive's own name
  int leftOut = 0;  // inputs and files that were reported and left out

  // The format's limits, and the error of the file that passed one (the run stops there).
  uint32_t maxFiles = 0;
  uint32_t maxSectors = UINT32_MAX;
  const char* formatName = "";  // "a .trd disk"
  uint32_t sectors = 0;         // of the files so far
  bool limitPassed = false;
  std::string limitError;

  std::unordered_map<std::string, std::size_t> names;        // name and type -> the first such file
  std::unordered_map<std::string, std::string> namesOnDisk;  // --append: name and type -> the
                                                             // image that already holds it
  int duplicates = 0;
  std::unordered_map<std::string, bool> setsWarned;  // --as-is: sets whose later volumes share
                                                     // a name with files before them

  std::vector<std::string> messages;  // warnings and errors, held for the end
  long messagesNotHeld = 0;

  // With --split: called when a file does not fit the disk being filled, to write that disk
  // away and empty `files` for the next one. Returns false with the error when it cannot.
  std::function<bool(ImageContents&, std::string& error)> diskFull;
  int disks = 0;  // disks written away so far
};

// Notes a file that the image appended to already holds, under `image`, so that a new file of
// its name and type is warned of.
void NoteFileOnDisk(ImageContents& contents, const TrdosFile& file, const std::string& image);

// Empties `contents` of its files for the next disk (the names and sectors with them).
void StartNextDisk(ImageContents& contents);

// Holds one line of warning or error for standard error, without the program's name and line
// end ("x.scl: ...; left out"). A warning ("warning: ...") is dropped when `quiet`.
void NoteMessage(ImageContents& contents, const std::string& text);

// Prints the held messages, each after the program's name, and the count of those not held and
// of the duplicate warnings not shown.
void PrintHeldMessages(Host& host, ImageContents& contents);

// Adds `file` from `origin`. A name whose first byte is 0 (which TR-DOS reads as the end of
// the catalogue) or 1 (a deleted file) is reported and left out. A file with the name and type
// of one added before is kept, with a warning (the first few): TR-DOS allows it and finds the
// first. A file that passes the format's limit of files or sectors goes on the next disk when
// `diskFull` is set; otherwise (or when that fails) it sets `limitPassed` and `limitError` and is
// not added, and nothing is added after it.
void AddToImage(Host& host, ImageContents& contents, TrdosFile file, const std::string& origin);

}  // namespace morvex
