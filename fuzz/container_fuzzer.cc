// container_fuzzer.cc: the container reader and the finder's walk over one hostile container
// held in memory, of whatever kind its bytes make it (zip, 7z, rar, tar, lha, cab, iso, and
// their compressed forms), or as a single compressed file when the first byte's bit 0 says so.
//
// Input layout:
//   byte 0  bit 0  a single compressed file (its one member named "disk.trd"), else a container
//   rest    the container's bytes
// Beyond "no crash": every member name is valid UTF-8; no member taken is larger than its
// plan's limit; every path taken is relative and leaves no folder (no "..", no '\\'); members
// past the memory budget land in the temporary file and read back whole; nothing is left open.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/container_reader.h"
#include "platform/memory_host.h"
#include "platform/name_charset.h"
#include "scan/container_walk.h"
#include "scan/member_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 1 || !ContainerSupportBuilt()) return 0;
  const bool single = (data[0] & 1) != 0;
  constexpr uint64_t kLimit = 1 << 20;
  ContainerOptions options;
  if (single) options.singleMemberName = "disk.trd";

  // The reader alone: names, sizes and bytes held to the limit.
  ContainerReader reader;
  std::string error;
  if (OpenContainerMemory(data + 1, size - 1, options, reader, error)) {
    ContainerMember member;
    std::vector<uint8_t> bytes;
    for (int count = 0; count < 1000 && NextMember(reader, member) == NextMemberResult::Member;
         ++count) {
      MORVEX_FUZZ_CHECK(IsValidUtf8(member.name), "a member name that is not UTF-8");
      if (member.type != MemberType::File) continue;
      if (ReadMember(reader, kLimit, bytes) == MemberReadResult::Read) {
        MORVEX_FUZZ_CHECK(bytes.size() <= kLimit, "a member read past its limit");
      }
    }
  }
  CloseContainer(reader);

  // The finder's walk: every member taken, half the budget in memory, the rest in the file.
  std::vector<MemoryFile> files;
  MemoryHost host;
  host.memoryFiles = &files;
  MemberStore store;
  store.host = &host;
  store.folder = "tmp";
  store.budget = kLimit / 2;
  ContainerPlace place;
  place.path = single ? "disk.trd.gz" : "coll.zip";
  place.bytes = std::make_shared<std::vector<uint8_t>>(data + 1, data + size);
  ContainerWalk walk;
  const PlanMember plan = [](const std::string&) {
    return MemberPlan{MemberWant::Read, kLimit, "a member"};
  };
  (void)WalkContainer(host, place, options, plan, store, walk, error);
  for (const WalkedMember& member : walk.members) {
    const std::string path =
        member.folder.empty() ? member.name : member.folder + "/" + member.name;
    MORVEX_FUZZ_CHECK(!path.empty() && path[0] != '/', "an absolute member path taken");
    MORVEX_FUZZ_CHECK(path.find('\\') == std::string::npos, "a member path with a '\\' taken");
    MORVEX_FUZZ_CHECK(("/" + path + "/").find("/../") == std::string::npos,
                      "a member path with '..' taken");
    MORVEX_FUZZ_CHECK(MemberSize(member.source) <= kLimit, "a member taken past its limit");
    if (member.source.spilled != nullptr) {
      std::vector<uint8_t> back;
      MORVEX_FUZZ_CHECK(LoadSpilled(host, *member.source.spilled, back, error),
                        "a member that the temporary file does not give back");
      MORVEX_FUZZ_CHECK(back.size() == member.source.spilled->size, "a member given back cut");
    }
  }
  MORVEX_FUZZ_CHECK(host.openFiles <= 1, "a file left open besides the temporary file");
  return 0;
}
