// container_walk.cc: a container's members taken in one pass, and the names of containers.
#include "scan/container_walk.h"

#include <utility>

namespace morvex {
namespace {

// "./a/b" and "a//b" name the same place as "a/b". Returns false for a path that could leave
// the folder it is unpacked in: absolute, with a drive, with a '\\' or a ".." part, or empty.
bool CleanMemberPath(const std::string& path, std::string& folder, std::string& name) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
  if (path.size() >= 2 && path[1] == ':') return false;
  std::string clean;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") clean += (clean.empty() ? "" : "/") + part;
    start = slash + 1;
  }
  if (clean.empty()) return false;
  const std::size_t last = clean.find_last_of('/');
  folder = last == std::string::npos ? std::string() : clean.substr(0, last);
  name = last == std::string::npos ? clean : clean.substr(last + 1);
  return true;
}

void Skip(ContainerWalk& walk, const ContainerMember& member, SkipReason reason,
          std::string message) {
  walk.problems.push_back(WalkProblem{member.name, member.rawName, std::move(message), reason});
}

}  // namespace

const char* SkipReasonName(SkipReason reason) {
  switch (reason) {
    case SkipReason::UnsafePath:
      return "unsafe_path";
    case SkipReason::Link:
      return "link";
    case SkipReason::Encrypted:
      return "encrypted";
    case SkipReason::TooLarge:
      return "too_large";
    case SkipReason::TooDeep:
      return "too_deep";
    case SkipReason::Unreadable:
      break;
  }
  return "unreadable";
}

bool WalkContainer(Host& host, const ContainerPlace& place, const ContainerOptions& options,
                   const PlanMember& plan, MemberStore& store, ContainerWalk& walk,
                   std::string& error) {
  ContainerOptions own = options;
  if (ContainerNameOf(std::string(FileNameOf(place.path))) == ContainerName::SingleStream) {
    own.singleMemberName = SingleMemberName(place.path);
  }
  ContainerReader reader;
  const bool opened =
      place.bytes != nullptr
          ? OpenContainerMemory(place.bytes->data(), place.bytes->size(), own, reader, error)
          : OpenContainerFile(host, place.path.c_str(), own, reader, error);
  if (!opened) return false;
  bool ok = true;
  for (;;) {
    ContainerMember member;
    const NextMemberResult next = NextMember(reader, member);
    if (next == NextMemberResult::End) break;
    if (next == NextMemberResult::Broken) {
      error = ContainerError(reader);
      ok = false;
      break;
    }
    if (member.type == MemberType::Folder) continue;
    WalkedMember walked;
    if (!CleanMemberPath(member.name, walked.folder, walked.name)) {
      Skip(walk, member, SkipReason::UnsafePath,
           "a member path that leads out of its folder; skipped");
      continue;
    }
    if (member.type == MemberType::Link) {
      Skip(walk, member, SkipReason::Link, "a link inside the container; never followed");
      continue;
    }
    const MemberPlan wanted = plan(walked.name);
    if (member.type == MemberType::Other || wanted.want == MemberWant::Skip) {
      ++walk.skipped;
      continue;
    }
    if (wanted.want == MemberWant::TooDeep) {
      Skip(walk, member, SkipReason::TooDeep,
           "a container inside " + std::to_string(kMaxContainerDepth) + " others; not opened");
      continue;
    }
    if (member.encrypted) {
      Skip(walk, member, SkipReason::Encrypted, "an encrypted member; skipped");
      continue;
    }
    const std::string tooLarge = "larger than " + wanted.what + " can be (" +
                                 std::to_string(wanted.limit) + " bytes); skipped";
    if (member.sizeKnown && member.size > wanted.limit) {
      Skip(walk, member, SkipReason::TooLarge, tooLarge + " unread");
      continue;
    }
    std::vector<uint8_t> bytes;
    std::string kept;
    switch (ReadMember(reader, wanted.limit, bytes)) {
      case MemberReadResult::Read:
        if (!KeepMember(store, std::move(bytes), walked.source, kept)) {
          Skip(walk, member, SkipReason::Unreadable, kept + "; skipped");
          break;
        }
        walked.rawPath = member.rawName;
        walk.members.push_back(std::move(walked));
        break;
      case MemberReadResult::TooLarge:
        Skip(walk, member, SkipReason::TooLarge, tooLarge);
        // A single stream has nothing after its member: not a byte more is unpacked.
        if (!own.singleMemberName.empty()) {
          walk.bytesRead = ContainerBytesRead(reader);
          return true;
        }
        break;
      case MemberReadResult::Encrypted:
        Skip(walk, member, SkipReason::Encrypted, "an encrypted member; skipped");
        break;
      case MemberReadResult::Broken:
        Skip(walk, member, SkipReason::Unreadable, "can't unpack it: " + ContainerError(reader));
        break;
    }
  }
  walk.bytesRead = ContainerBytesRead(reader);
  return ok;
}

}  // namespace morvex
