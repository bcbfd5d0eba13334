// member_store.h: where the bytes of container members wait for the archive readers: in memory
// up to a budget for the whole run, and past it in one temporary file, removed when the last
// member kept there is let go. Which members are kept is the finder's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "scan/scan_job.h"

namespace morvex {

// The most bytes of container members held in memory at once; more go to the temporary file.
inline constexpr uint64_t kMembersInMemory = uint64_t{512} << 20;

// The members kept for one run: their count in memory, shared with every member so that it
// goes down wherever the last reader lets one go, and the temporary file once one is made.
struct MemberStore {
  Host* host = nullptr;
  std::string folder;  // where the temporary file is made
  uint64_t budget = kMembersInMemory;
  std::shared_ptr<std::atomic<uint64_t>> inMemory = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<SpillFile> spill;
};

// Keeps `bytes` and points `source` at them (source.bytes while the store's budget allows,
// else source.spilled). Returns true, or false with `error` saying why the temporary file could
// not take them.
[[nodiscard]] bool KeepMember(MemberStore& store, std::vector<uint8_t>&& bytes, FileSource& source,
                              std::string& error);

// Reads a member kept in the temporary file into `bytes`. Returns true, or false with `error`.
[[nodiscard]] bool LoadSpilled(Host& host, const SpilledBytes& spilled, std::vector<uint8_t>& bytes,
                               std::string& error);

}  // namespace morvex
