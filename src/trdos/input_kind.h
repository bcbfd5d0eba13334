// input_kind.h: the one registry of the kinds of file that an input may be (a Hobeta file, a
// disk image, an .scl container, a tape, or raw data): for each, the extensions that name it,
// the content that shows it, the largest file it can be and its readers. Every program and the
// C API tell kinds apart and read them through this table; a new image format is one reader file
// and one row here. What a program does with the files is its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "trdos/disk_catalogue.h"
#include "trdos/disk_sectors.h"
#include "trdos/tape_file.h"
#include "trdos/trdos_file.h"

namespace morvex {

enum class InputKind : uint8_t {
  Hobeta,
  TrdImage,
  SclContainer,
  FdiImage,
  UdiImage,
  Td0Image,
  Tap,
  Tzx,
  Raw
};

// How the readers take what they read: checksums that alone are wrong (Hobeta headers, tape
// blocks) are taken with `ignoreChecksum`, and so is a Hobeta file longer than its header says
// (the rest left out); `notes` gains a line for each such thing, for each block a tape reader
// passed over and for each thing an image's reader read past; `leftOut` a line for each file of
// an image that was not read whole and is left out.
struct InputReading {
  bool ignoreChecksum = false;
  TapeNotes notes;
  std::vector<std::string> leftOut;
};

// The bytes at the start of a file that every signature test needs at most.
inline constexpr std::size_t kSignatureHeadSize = 9 * 256;

// One kind. A disk image kind has `readSectors` (its logical sectors, read for the catalogue by
// ReadDiskCatalogue) or `readCatalogue` (a catalogue of its own, as .scl has); the other kinds
// have `readFiles`.
struct InputKindRow {
  InputKind kind;
  const char* word;           // a stable word, for reports and the JSON: "trd"
  const char* description;    // for messages: "a .trd image"
  const char* extensions[3];  // the names' extensions, lower case, up to the first null: "trd"
  uint64_t largestSize;       // the largest file its reader accepts; UINT64_MAX: no bound
  int apiKind;                // its morvex_image_kind in the C API; -1 when it has none
  // True when the first `headSize` bytes (kSignatureHeadSize or the whole file when shorter)
  // of a file of `fileSize` bytes are this kind's; null when the format has no signature.
  bool (*signature)(const uint8_t* head, std::size_t headSize, uint64_t fileSize);
  int (*readSectors)(const uint8_t* bytes, std::size_t size, DiskSectors& disk);
  int (*readCatalogue)(const uint8_t* bytes, std::size_t size, DiskCatalogue& catalogue);
  int (*readFiles)(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files,
                   InputReading& reading);
};

// The rows, in the order that content is tested in (strongest signature first).
[[nodiscard]] std::span<const InputKindRow> InputKindRows();

// The row of `kind`.
[[nodiscard]] const InputKindRow& RowOf(InputKind kind);

// True when `kind` is a disk image (it has a catalogue).
[[nodiscard]] bool IsDiskKind(InputKind kind);

// The largest file of a kind that its reader can accept.
[[nodiscard]] uint64_t LargestFileOfKind(InputKind kind);

// The largest file of any disk image kind.
[[nodiscard]] uint64_t LargestDiskImage();

// The kind that the name (its last path component) says: by a row's extension, in either case;
// a Hobeta name (NAME.$T, or with morvex's suffix NAME.$T0 to .$T9, .$Ta to .$Tz); else Raw.
[[nodiscard]] InputKind KindOfName(const char* name);

// The kind whose signature the content has: the first row that matches; Raw when none does.
[[nodiscard]] InputKind KindOfContent(const uint8_t* head, std::size_t headSize, uint64_t fileSize);
[[nodiscard]] InputKind KindOfContent(const uint8_t* bytes, std::size_t size);

// The kind to read a file as, from what its name says and what its content shows: the content's
// kind when it has one and differs (a .trd that holds an .scl container), else the name's.
[[nodiscard]] InputKind KindToRead(InputKind byName, const uint8_t* head, std::size_t headSize,
                                   uint64_t fileSize);

// The line that says a file is read as another kind than its name says ("read as an .scl
// container, as its content shows; its name says a .trd image"), or "" when the kinds agree.
[[nodiscard]] std::string ReadAsNote(InputKind byName, InputKind read);

// Reads the catalogue of a disk image of `kind` into `catalogue`. Returns kTrdosOk or the
// reader's TrdosError (kTrdNotACatalogue for a kind that is no disk image).
[[nodiscard]] int ReadImageCatalogue(InputKind kind, const uint8_t* bytes, std::size_t size,
                                     DiskCatalogue& catalogue);

// Appends the TR-DOS files of the `size` bytes of a file of `kind` to `files`, in their order:
// an image's live files read whole (the others named in reading.leftOut, its notes in
// reading.notes). Raw data carry no catalogue values: nothing is appended for them. Returns
// kTrdosOk or the reader's TrdosError; on failure `files` is unchanged.
[[nodiscard]] int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                                 std::vector<TrdosFile>& files);
[[nodiscard]] int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                                 std::vector<TrdosFile>& files, InputReading& reading);

}  // namespace morvex
