// zip_of_archive.cc: writes a ZIP archive whose members hold the same packed streams as the
// entries of a Kelpa archive: imploded entries as members of method 6 (their code descriptions in
// the ZIP form in front of the data), stored ones as method 0. The yardstick for `morvex -t`
// against `unzip -t` on the same data (bench/test_vs_unzip.sh).
//
//   zip_of_archive VOLUME... OUTPUT.zip
//
// The volumes are given in order (NAME.$Z, or NAME.$Z0 NAME.$Z1 ...); each contributes the data
// bytes its Hobeta header counts.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/entry_header.h"
#include "explode/code_tables.h"
#include "explode/explode.h"

namespace {

using morvex::CodesOf;
using morvex::EntryInfo;

std::vector<uint8_t> ReadWholeFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A description in the ZIP form: its first byte is the number of run bytes minus one.
void PutZipTree(std::vector<uint8_t>& out, const uint8_t* description) {
  out.push_back(static_cast<uint8_t>(description[0] - 1));
  out.insert(out.end(), description + 1, description + 1 + description[0]);
}

struct Member {
  std::string name;
  uint16_t method;
  uint16_t flags;
  uint32_t crc;  // the common CRC-32: the complement of the entry's check value
  uint32_t unpackedSize;
  std::vector<uint8_t> data;
  uint32_t offset = 0;
};

void PutCommon(std::vector<uint8_t>& out, const Member& member) {
  Put16(out, 10);  // version needed: 1.0
  Put16(out, member.flags);
  Put16(out, member.method);
  Put16(out, 0);       // time
  Put16(out, 0x0021);  // date: 1 January 1980
  Put32(out, member.crc);
  Put32(out, static_cast<uint32_t>(member.data.size()));
  Put32(out, member.unpackedSize);
  Put16(out, static_cast<uint32_t>(member.name.size()));
  Put16(out, 0);  // extra field length
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zip_of_archive VOLUME... OUTPUT.zip\n");
    return 2;
  }
  std::vector<uint8_t> stream;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::vector<uint8_t> volume = ReadWholeFile(argv[i]);
    if (volume.size() < 17) {
      std::fprintf(stderr, "zip_of_archive: %s is no Hobeta file\n", argv[i]);
      return 1;
    }
    const uint32_t length = volume[11] | volume[12] << 8;
    if (volume.size() < 17 + length) {
      std::fprintf(stderr, "zip_of_archive: %s is shorter than its header says\n", argv[i]);
      return 1;
    }
    stream.insert(stream.end(), volume.begin() + 17, volume.begin() + 17 + length);
  }

  std::vector<Member> members;
  for (size_t at = 0; at + morvex::kEntryHeaderSize <= stream.size();) {
    EntryInfo info;
    morvex::DescribeEntry(stream.data() + at, info);
    at += morvex::kEntryHeaderSize;
    if (at + info.packedSize > stream.size()) {
      std::fprintf(stderr, "zip_of_archive: the archive ends inside an entry\n");
      return 1;
    }
    Member member;
    member.name = "entry" + std::to_string(members.size());
    member.crc = ~info.crc;
    member.unpackedSize = info.unpackedSize;
    if (info.method == morvex::kImplode) {
      const morvex::TableSet set = morvex::ChooseTableSet(info.flags, info.unpackedSize);
      const morvex::TableSetCodes codes = CodesOf(set);
      if (set == morvex::TableSet::LongText) PutZipTree(member.data, codes.literalTree);
      PutZipTree(member.data, codes.lengthTree);
      PutZipTree(member.data, codes.distanceTree);
      member.method = 6;
      // Bit 1: 8 KiB window (7 distance low bits); bit 2: literals are coded (three trees).
      member.flags = set == morvex::TableSet::LongText ? 0x0006 : 0x0000;
    } else {
      member.method = 0;
      member.flags = 0;
    }
    member.data.insert(member.data.end(), stream.begin() + static_cast<long>(at),
                       stream.begin() + static_cast<long>(at + info.packedSize));
    at += info.packedSize;
    members.push_back(std::move(member));
  }

  std::vector<uint8_t> zip;
  for (Member& member : members) {
    member.offset = static_cast<uint32_t>(zip.size());
    Put32(zip, 0x04034B50);
    PutCommon(zip, member);
    zip.insert(zip.end(), member.name.begin(), member.name.end());
    zip.insert(zip.end(), member.data.begin(), member.data.end());
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
  for (const Member& member : members) {
    Put32(zip, 0x02014B50);
    Put16(zip, 20);  // made by: version 2.0, MS-DOS attributes
    PutCommon(zip, member);
    Put16(zip, 0);  // comment length
    Put16(zip, 0);  // disk number
    Put16(zip, 0);  // internal attributes
    Put32(zip, 0);  // external attributes
    Put32(zip, member.offset);
    zip.insert(zip.end(), member.name.begin(), member.name.end());
  }
  const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directoryOffset;
  Put32(zip, 0x06054B50);
  Put16(zip, 0);  // this disk
  Put16(zip, 0);  // disk of the directory
  Put16(zip, static_cast<uint32_t>(members.size()));
  Put16(zip, static_cast<uint32_t>(members.size()));
  Put32(zip, directorySize);
  Put32(zip, directoryOffset);
  Put16(zip, 0);  // comment length

  std::FILE* out = std::fopen(argv[argc - 1], "wb");
  if (out == nullptr || std::fwrite(zip.data(), 1, zip.size(), out) != zip.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "zip_of_archive: can't write %s\n", argv[argc - 1]);
    return 1;
  }
  return 0;
}
