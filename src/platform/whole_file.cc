// whole_file.cc: reading a whole file with a size limit.
#include "platform/whole_file.h"

namespace morvex {

namespace {

// Reads the open `file` whole and closes it.
WholeFileResult ReadOpenFile(Host& host, FileHandle& file, uint64_t limit,
                             std::vector<uint8_t>& bytes, uint64_t& size) {
  WholeFileResult result = WholeFileResult::Read;
  if (!GetFileSize(host, file, size)) {
    result = WholeFileResult::CantTellSize;
  } else if (size > limit) {
    result = WholeFileResult::TooLarge;
  } else {
    bytes.resize(static_cast<std::size_t>(size));
    if (ReadFile(host, file, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
      result = WholeFileResult::CantRead;
    }
  }
  CloseFile(host, file);
  return result;
}

}  // namespace

WholeFileResult ReadWholeFile(Host& host, const char* name, uint64_t limit,
                              std::vector<uint8_t>& bytes, uint64_t& size) {
  FileHandle file;
  if (!OpenExistingFile(host, name, file)) return WholeFileResult::CantOpen;
  return ReadOpenFile(host, file, limit, bytes, size);
}

WholeFileResult ReadWholeFileInFolder(Host& host, FolderHandle& folder, const char* name,
                                      uint64_t limit, std::vector<uint8_t>& bytes, uint64_t& size) {
  FileHandle file;
  if (!host.OpenFileInFolder(folder, name, file)) return WholeFileResult::CantOpen;
  return ReadOpenFile(host, file, limit, bytes, size);
}

}  // namespace morvex
