// view_input.cc: telling what morvex-view was given, and choosing the file of a tape.
#include "view/view_input.h"

#include <cstring>

#include "archive/printable.h"
#include "trdos/hobeta_file.h"
#include "trdos/input_kind.h"
#include "trdos/tape_file.h"
#include "zxfiles/basic_listing.h"
#include "zxfiles/screen_formats.h"

namespace morvex {
namespace {

bool EndsWithFolded(const char* name, const char* suffix) {
  const std::size_t length = std::strlen(name);
  const std::size_t suffixLength = std::strlen(suffix);
  if (length < suffixLength) return false;
  for (std::size_t i = 0; i < suffixLength; ++i) {
    char c = name[length - suffixLength + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// NAME.$X: the names under which Hobeta files go about.
bool HasHobetaName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && dot[1] == '$' && dot[2] != '\0';
}

constexpr char kTzxSignature[] = "ZXTape!\x1A";

std::string TrimmedName(const TrdosFile& file) {
  std::string name(file.name.begin(), file.name.end());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = AsciiPrintable(static_cast<uint8_t>(c));
  return name;
}

bool SameNameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

void UseCatalogued(ViewInput& input, const TrdosFile& chosen) {
  input.file.type = chosen.type;
  input.file.start = chosen.start;
  input.file.length = chosen.length;
  input.file.hasCatalogue = true;
  input.file.data = chosen.data.data();
  input.file.size = chosen.data.size();
}

// The tape's file chosen by its number (from 1) or its name (as TR-DOS keeps it, its first
// eight characters, either case).
ViewInputResult ChooseTapeFile(ViewInput& input, const char* block) {
  if (block == nullptr) {
    if (input.files.size() == 1) {
      UseCatalogued(input, input.files[0]);
      input.what = "the one file of the tape";
      return ViewInputResult::File;
    }
    for (std::size_t i = 0; i < input.files.size(); ++i) {
      const TrdosFile& file = input.files[i];
      std::string name = TrimmedName(file);
      input.listing += std::to_string(i + 1) + "  " + name + std::string(9 - name.size(), ' ') +
                       AsciiPrintable(file.type) + "  " + std::to_string(file.length) + "\n";
    }
    return ViewInputResult::TapeListed;
  }
  char* end = nullptr;
  const unsigned long number = std::strtoul(block, &end, 10);
  std::size_t chosen = input.files.size();
  if (block[0] >= '0' && block[0] <= '9' && *end == '\0') {
    if (number >= 1 && number <= input.files.size()) chosen = number - 1;
  } else {
    std::string wanted(block);
    if (wanted.size() > kTrdosNameSize) wanted.resize(kTrdosNameSize);
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    for (std::size_t i = 0; i < input.files.size() && chosen == input.files.size(); ++i) {
      if (SameNameFolded(TrimmedName(input.files[i]), wanted)) chosen = i;
    }
  }
  if (chosen == input.files.size()) return ViewInputResult::NoSuchBlock;
  UseCatalogued(input, input.files[chosen]);
  input.what = "file " + std::to_string(chosen + 1) + " of the tape";
  return ViewInputResult::File;
}

}  // namespace

bool HasTapeName(const char* name) {
  return EndsWithFolded(name, ".tap") || EndsWithFolded(name, ".tzx");
}

ViewInputResult FindViewedFile(ViewInput& input, const char* name, char type, const char* block) {
  const uint8_t* bytes = input.bytes.data();
  const std::size_t size = input.bytes.size();
  input.file = ZxFile{};
  const bool tzx = size >= 8 && std::memcmp(bytes, kTzxSignature, 8) == 0;
  // A .tap file's blocks chain to its end: a raw screen or program is not one by chance, but a
  // Hobeta file's header comes first.
  const bool tape = type == 0 && (tzx || HasTapeName(name) ||
                                  (IsTapFile(bytes, size) && !IsHobetaFile(bytes, size)));
  if (block != nullptr && !tape) return ViewInputResult::NotATape;
  if (tape) {
    InputReading reading;
    const int result =
        ReadTrdosFiles(tzx ? InputKind::Tzx : InputKind::Tap, bytes, size, input.files, reading);
    input.notes = reading.notes;
    if (result != kTrdosOk) {
      input.error = TrdosErrorMessage(result);
      return ViewInputResult::BadTape;
    }
    if (input.files.empty()) {
      input.error = "no file with a header on it";
      return ViewInputResult::BadTape;
    }
    return ChooseTapeFile(input, block);
  }
  if (type == 0 && KindOfContent(bytes, size) == InputKind::Hobeta) {
    TrdosFile hobeta;
    if (ReadHobetaFile(bytes, size, hobeta) == kTrdosOk) {
      input.files.push_back(std::move(hobeta));
      UseCatalogued(input, input.files.back());
      input.what = "a Hobeta file";
      return ViewInputResult::File;
    }
  }
  if (type == 0 && HasHobetaName(name)) {
    TrdosFile unused;
    input.error = TrdosErrorMessage(ReadHobetaFile(bytes, size, unused));
    return ViewInputResult::BadHobeta;
  }
  input.file.data = bytes;
  input.file.size = size;
  if (type != 0) {
    input.file.type = static_cast<uint8_t>(type);
    input.what = std::string("raw data of type ") + type;
  } else if (ScreenFormatOfSize(size) != ScreenFormat::None) {
    input.file.type = 'C';
    input.what = std::string("a ") + ScreenFormatName(ScreenFormatOfSize(size)) + " by its size";
  } else if (EndsWithFolded(name, ".bas") || LooksLikeBasic(bytes, size)) {
    input.file.type = 'B';
    input.what = "a BASIC program";
  } else {
    input.what = "raw data";
  }
  return ViewInputResult::File;
}

}  // namespace morvex
