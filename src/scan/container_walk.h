// container_walk.h: the members of one container as the finder takes them: read in one pass,
// those that the finder's plan wants (archives, images, inner containers) read into memory
// within their limit, every other passed over unread; what cannot be taken (a path that leads
// out, a link, an encrypted member, one too large, a container nested too deep) named with its
// reason. Which names make archives, and the folders' order, are the finder's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_name.h"
#include "platform/container_reader.h"
#include "platform/host.h"
#include "scan/member_store.h"
#include "scan/scan_job.h"

namespace morvex {

// How deep containers nest: a container inside this many others is not opened.
inline constexpr int kMaxContainerDepth = 4;

// The most bytes of an inner container held in memory to be read; a larger one is not read.
inline constexpr uint64_t kMaxInnerContainerSize = uint64_t{256} << 20;

enum class MemberWant : uint8_t {
  Skip,     // nothing the scan reads: counted as skipped, never read
  Read,     // read into memory, up to the plan's limit
  TooDeep,  // a container nested past kMaxContainerDepth: named, not read
};
struct MemberPlan {
  MemberWant want = MemberWant::Skip;
  uint64_t limit = 0;  // for Read: the most bytes the member can be
  std::string what;    // for Read: what the name makes it ("a .trd image"), in the too-large line
};
// The plan for a member by its file name (the last part of its path).
using PlanMember = std::function<MemberPlan(const std::string& fileName)>;

struct WalkedMember {
  std::string folder;   // its folder inside the container, "" or "a/b", cleaned
  std::string name;     // its file name
  std::string rawPath;  // the stored bytes of its path, when they were not UTF-8
  FileSource source;    // its bytes, as the store keeps them
};

// Why a member was not taken, as the JSON names it.
enum class SkipReason : uint8_t { UnsafePath, Link, Encrypted, TooLarge, TooDeep, Unreadable };
[[nodiscard]] const char* SkipReasonName(SkipReason reason);

struct WalkProblem {
  std::string path;  // the member's path inside the container, as stored (UTF-8)
  std::string rawPath;
  std::string message;
  SkipReason reason = SkipReason::Unreadable;
};

struct ContainerWalk {
  std::vector<WalkedMember> members;  // in the order stored
  std::vector<WalkProblem> problems;
  uint64_t skipped = 0;    // members that are nothing the scan reads
  uint64_t bytesRead = 0;  // of the container's own bytes
};

// Where a container's bytes are: a file on disk, or held in memory (a member of another).
struct ContainerPlace {
  std::string path;  // on disk: the file to open; its file name decides a single stream
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

// Reads the container at `place` in one pass (one open of its file) into `walk`, the bytes of
// the members taken kept by `store`. Returns true, or false with `error` saying why it did not
// open or could not be read on (the members read before that are kept).
[[nodiscard]] bool WalkContainer(Host& host, const ContainerPlace& place,
                                 const ContainerOptions& options, const PlanMember& plan,
                                 MemberStore& store, ContainerWalk& walk, std::string& error);

}  // namespace morvex
