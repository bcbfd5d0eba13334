// input_kind.cc: the size bounds of the input kinds and the one place that picks their reader.
#include "trdos/input_kind.h"

#include <string>
#include <utility>

#include "archive/format.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"

namespace morvex {

uint64_t LargestFileOfKind(InputKind kind) {
  switch (kind) {
    case InputKind::Hobeta:
      return kMaxHobetaFileSize;
    case InputKind::TrdImage:
      return kTrdImageSize;
    case InputKind::SclContainer:
      return kSclLargestSize;
    case InputKind::Tap:
    case InputKind::Tzx:
      return LargestFileOfKind(InputKind::SclContainer);
    case InputKind::Raw:
      break;
  }
  return UINT64_MAX;
}

int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                   std::vector<TrdosFile>& files) {
  InputReading reading;
  return ReadTrdosFiles(kind, bytes, size, files, reading);
}

InputKind KindOfContent(const uint8_t* bytes, std::size_t size) {
  return IsHobetaFile(bytes, size) ? InputKind::Hobeta : InputKind::Raw;
}

int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                   std::vector<TrdosFile>& files, InputReading& reading) {
  switch (kind) {
    case InputKind::Tap:
    case InputKind::Tzx:
      return ReadTapeFiles(bytes, size, kind == InputKind::Tzx, reading.ignoreChecksum, files,
                           reading.notes);
    case InputKind::Hobeta: {
      TrdosFile file;
      std::size_t used = size;
      if (reading.ignoreChecksum && size > kHobetaHeaderSize && bytes[13] == 0) {
        // Taken as damaged as it is: bytes after the data part its header states are left out.
        const std::size_t stated = kHobetaHeaderSize + std::size_t{bytes[14]} * kSectorSize;
        if (size > stated) {
          used = stated;
          reading.notes.push_back(std::to_string(size - stated) +
                                  " bytes after the data part that its header states are left "
                                  "out");
        }
      }
      const int result = ReadHobetaFile(bytes, used, file, reading.ignoreChecksum);
      if (result == kTrdosOk) files.push_back(std::move(file));
      return result;
    }
    case InputKind::TrdImage: {
      TrdDiskInfo info;
      return ReadTrdImage(bytes, size, files, info);
    }
    case InputKind::SclContainer:
      return ReadSclContainer(bytes, size, files);
    case InputKind::Raw:
      break;
  }
  return kTrdosOk;
}

}  // namespace morvex
