// rar_writer.cc: RAR 4 blocks, each with its header CRC (the low half of the CRC-32 of the
// header from its type byte on).
#include "support/rar_writer.h"

#include "explode/crc32.h"
#include "support/little_endian.h"

namespace morvex::testing {
namespace {

uint32_t Crc32(const std::vector<uint8_t>& bytes, std::size_t from) {
  return ~EntryCrc(bytes.data() + from, static_cast<uint32_t>(bytes.size() - from));
}

// A block: HEAD_CRC, then `body` (HEAD_TYPE, HEAD_FLAGS, HEAD_SIZE and the rest), whose size
// field (bytes 3 and 4 of the body) is filled in here.
void PutBlock(std::vector<uint8_t>& out, std::vector<uint8_t> body) {
  const std::size_t size = body.size() + 2;
  body[3] = static_cast<uint8_t>(size);
  body[4] = static_cast<uint8_t>(size >> 8);
  Put16(out, Crc32(body, 0) & 0xFFFF);
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::vector<uint8_t> RarArchive(const std::vector<RarMember>& members) {
  // The marker block.
  std::vector<uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  // The archive header: type 0x73, no flags, two reserved fields.
  PutBlock(out, {0x73, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const RarMember& member : members) {
    std::string name = member.name;
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    std::vector<uint8_t> body = {0x74};
    // LONG_BLOCK (data follow the header), and the Unicode name flag where asked.
    Put16(body, 0x8000 | (member.utf8 ? 0x0200 : 0));
    Put16(body, 0);  // HEAD_SIZE, filled in by PutBlock
    const auto size = static_cast<uint32_t>(member.bytes.size());
    Put32(body, size);  // PACK_SIZE
    Put32(body, size);  // UNP_SIZE
    body.push_back(0);  // HOST_OS: MS-DOS
    Put32(body, Crc32(member.bytes, 0));
    Put32(body, 0x28210000);  // FTIME: 1 January 2000, DOS form
    body.push_back(20);       // UNP_VER: 2.0
    body.push_back(0x30);     // METHOD: stored
    // With the Unicode flag the field holds the name, a zero and its encoded form; a field
    // with no zero in it is the name in UTF-8 alone.
    Put16(body, static_cast<uint32_t>(name.size()));
    Put32(body, 0x20);  // ATTR: archive
    body.insert(body.end(), name.begin(), name.end());
    PutBlock(out, body);
    out.insert(out.end(), member.bytes.begin(), member.bytes.end());
  }
  // The end of the archive.
  PutBlock(out, {0x7B, 0x00, 0x40, 0, 0});
  return out;
}

}  // namespace morvex::testing
