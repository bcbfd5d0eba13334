// member_store.cc: members in memory, counted as they come and go, and the temporary file.
#include "scan/member_store.h"

#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace morvex {

struct SpillFile {
  Host* host = nullptr;
  std::string name;
  FileHandle writer;
  uint64_t end = 0;
  bool broken = false;  // a write came up short: what follows would be out of its place
  std::mutex mutex;     // the finder appends while workers read back

  SpillFile() = default;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile() {
    if (host == nullptr) return;
    if (IsOpen(writer)) CloseFile(*host, writer);
    RemoveFile(*host, name.c_str());
  }
};

bool KeepMember(MemberStore& store, std::vector<uint8_t>&& bytes, FileSource& source,
                std::string& error) {
  Host& host = *store.host;
  std::shared_ptr<std::atomic<uint64_t>>& inMemory = store.inMemory;
  std::shared_ptr<SpillFile>& spill = store.spill;
  const uint64_t size = bytes.size();
  if (inMemory->load() + size <= store.budget) {
    inMemory->fetch_add(size);
    // The count goes down as the last reader lets the bytes go, on whichever thread that is.
    std::shared_ptr<std::atomic<uint64_t>> count = inMemory;
    source.bytes = std::shared_ptr<const std::vector<uint8_t>>(
        new std::vector<uint8_t>(std::move(bytes)), [count](const std::vector<uint8_t>* kept) {
          count->fetch_sub(kept->size());
          delete kept;
        });
    return true;
  }
  if (spill == nullptr) {
    if (store.folder.empty()) {
      error = "no room in memory, and no folder for temporary files";
      return false;
    }
    auto file = std::make_shared<SpillFile>();
    for (int attempt = 0; attempt < 100 && !IsOpen(file->writer); ++attempt) {
      file->name = store.folder + "/morvex-scan-members." + std::to_string(attempt);
      if (CreateTemporaryFile(host, file->name.c_str(), file->writer)) file->host = &host;
    }
    if (file->host == nullptr) {
      error = "no room in memory, and can't create a temporary file in " + store.folder;
      return false;
    }
    spill = std::move(file);
  }
  std::lock_guard<std::mutex> lock(spill->mutex);
  if (spill->broken || !WriteFile(host, spill->writer, bytes.data(), bytes.size())) {
    spill->broken = true;
    error = "no room in memory, and can't write the temporary file " + spill->name;
    return false;
  }
  auto spilled = std::make_shared<SpilledBytes>();
  spilled->file = spill;
  spilled->offset = spill->end;
  spilled->size = size;
  spill->end += size;
  source.spilled = std::move(spilled);
  return true;
}

bool LoadSpilled(Host& host, const SpilledBytes& spilled, std::vector<uint8_t>& bytes,
                 std::string& error) {
  bytes.clear();
  FileHandle file;
  if (!OpenExistingFile(host, spilled.file->name.c_str(), file)) {
    error = "can't open the temporary file " + spilled.file->name;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(spilled.size));
  const bool read =
      SeekFile(host, file, spilled.offset) &&
      ReadFile(host, file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  CloseFile(host, file);
  if (!read) {
    bytes.clear();
    error = "can't read the temporary file " + spilled.file->name;
  }
  return read;
}

}  // namespace morvex
