// input_files.cc: loading and recognising the packer's inputs.
#include "packer/input_files.h"

#include <algorithm>
#include <cctype>

#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/trd_image.h"

namespace morvex {
namespace {

// Nothing the packer reads is larger than a disk image; a larger file is refused before it is
// read into memory.
constexpr uint64_t kLargestInput = 4 * 1024 * 1024;

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LowerExtension(const std::string& base) {
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return std::string();
  std::string extension = base.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Reads the whole file. Returns 0, or 1 with `message` set.
int LoadFile(Host& platform, const std::string& path, std::vector<uint8_t>& bytes,
             std::string& message) {
  FileHandle file;
  if (!OpenExistingFile(platform, path.c_str(), file)) {
    message = "cannot open it";
    return 1;
  }
  uint64_t size = 0;
  int result = 0;
  if (!GetFileSize(platform, file, size)) {
    message = "cannot tell its size";
    result = 1;
  } else if (size > kLargestInput) {
    message = "too large: " + std::to_string(size) + " bytes";
    result = 1;
  } else {
    bytes.resize(static_cast<std::size_t>(size));
    if (ReadFile(platform, file, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
      message = "cannot read it";
      result = 1;
    }
  }
  CloseFile(platform, file);
  return result;
}

}  // namespace

InputKind KindOfInput(const std::string& path) {
  const std::string base = BaseName(path);
  const std::string extension = LowerExtension(base);
  if (extension == "trd") return InputKind::TrdImage;
  if (extension == "scl") return InputKind::SclContainer;
  if (extension.size() == 2 && extension[0] == '$') return InputKind::Hobeta;
  return InputKind::Raw;
}

std::array<uint8_t, 8> RawFileName(const std::string& path) {
  std::string base = BaseName(path);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  std::array<uint8_t, 8> name;
  name.fill(' ');
  std::copy_n(base.begin(), std::min<std::size_t>(base.size(), name.size()), name.begin());
  return name;
}

int ReadInputFile(Host& platform, const std::string& path, const RawFileValues& raw,
                  std::vector<TrdosFile>& files, std::string& message) {
  std::vector<uint8_t> bytes;
  if (LoadFile(platform, path, bytes, message) != 0) return 1;
  int result = kTrdosOk;
  switch (KindOfInput(path)) {
    case InputKind::Hobeta: {
      TrdosFile file;
      result = ReadHobetaFile(bytes.data(), bytes.size(), file);
      if (result == kTrdosOk) files.push_back(std::move(file));
      break;
    }
    case InputKind::TrdImage: {
      TrdDiskInfo info;
      result = ReadTrdImage(bytes.data(), bytes.size(), files, info);
      break;
    }
    case InputKind::SclContainer:
      result = ReadSclContainer(bytes.data(), bytes.size(), files);
      break;
    case InputKind::Raw: {
      if (bytes.size() > kLargestRawFile) {
        message = "too large for an archive entry: " + std::to_string(bytes.size()) +
                  " bytes (at most " + std::to_string(kLargestRawFile) + ")";
        return 1;
      }
      TrdosFile file;
      file.name = RawFileName(path);
      file.type = raw.type;
      const auto size = static_cast<uint32_t>(bytes.size());
      file.length = static_cast<uint16_t>(size);
      file.start = raw.start;
      if (!raw.startGiven && raw.type == 'B') {
        // The file is taken as a BASIC file's data: the program (with its variables), whose size
        // the start and length fields hold, and the four bytes that follow it on disk.
        file.start = static_cast<uint16_t>(size < 4 ? 0 : size - 4);
        file.length = file.start;
      }
      file.sectors = static_cast<uint8_t>((size + kTrdosSectorSize - 1) / kTrdosSectorSize);
      file.data = std::move(bytes);
      file.data.resize(std::size_t{file.sectors} * kTrdosSectorSize, 0);
      files.push_back(std::move(file));
      break;
    }
  }
  if (result != kTrdosOk) {
    message = TrdosErrorMessage(result);
    return 1;
  }
  return 0;
}

}  // namespace morvex
