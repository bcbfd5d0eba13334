// zip_member.cc: a one-member ZIP archive around packed data: local header, data, central
// directory, end record.
#include "support/zip_member.h"

#include <string>

#include "explode/code_tables.h"
#include "explode/crc32.h"
#include "support/little_endian.h"

namespace morvex::testing {
namespace {

// A description in the ZIP form: its first byte is the number of run bytes minus one.
void PutZipTree(std::vector<uint8_t>& out, const uint8_t* description) {
  out.push_back(static_cast<uint8_t>(description[0] - 1));
  out.insert(out.end(), description + 1, description + 1 + description[0]);
}

}  // namespace

std::vector<uint8_t> ImplodedZipArchive(TableSet set, const std::vector<uint8_t>& packed,
                                        const std::vector<uint8_t>& original) {
  const TableSetCodes codes = CodesOf(set);
  std::vector<uint8_t> data;
  if (set == TableSet::LongText) PutZipTree(data, codes.literalTree);
  PutZipTree(data, codes.lengthTree);
  PutZipTree(data, codes.distanceTree);
  data.insert(data.end(), packed.begin(), packed.end());

  // Bit 1: 8 KiB window (7 distance low bits); bit 2: literals are coded (three trees).
  const uint16_t flags = set == TableSet::LongText ? 0x0006 : 0x0000;
  const uint32_t crc = ~EntryCrc(original.data(), static_cast<uint32_t>(original.size()));
  const std::string name = "member";
  std::vector<uint8_t> zip;
  auto common = [&](std::vector<uint8_t>& out) {
    Put16(out, 10);      // version needed: 1.0
    Put16(out, flags);   // general-purpose flags
    Put16(out, 6);       // method: imploded
    Put16(out, 0);       // time
    Put16(out, 0x0021);  // date: 1 January 1980
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, static_cast<uint32_t>(original.size()));
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);  // extra field length
  };
  Put32(zip, 0x04034B50);
  common(zip);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());

  const uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
  Put32(zip, 0x02014B50);
  Put16(zip, 20);  // made by: version 2.0, MS-DOS attributes
  common(zip);
  Put16(zip, 0);  // comment length
  Put16(zip, 0);  // disk number
  Put16(zip, 0);  // internal attributes
  Put32(zip, 0);  // external attributes
  Put32(zip, 0);  // offset of the local header
  zip.insert(zip.end(), name.begin(), name.end());
  const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directoryOffset;

  Put32(zip, 0x06054B50);
  Put16(zip, 0);  // this disk
  Put16(zip, 0);  // disk of the directory
  Put16(zip, 1);  // entries on this disk
  Put16(zip, 1);  // entries in all
  Put32(zip, directorySize);
  Put32(zip, directoryOffset);
  Put16(zip, 0);  // comment length
  return zip;
}

}  // namespace morvex::testing
