// entry_packer.h: makes one archive entry out of one TR-DOS file: the bytes that the reader will
// check, the method that holds them in the fewest bytes (or the one asked for), and the 22-byte
// entry header. Knows nothing about volumes or files on disk.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "archive/entry_header.h"
#include "explode/explode.h"
#include "packer/cost_model.h"
#include "packer/parser.h"
#include "trdos/trdos_file.h"

namespace morvex {

// Which methods an entry may take. Smallest weighs Stored against Implode in the binary set and
// in the text set that fits the entry's size; the others force their choice.
enum class MethodChoice { Smallest, Stored, Implode, ImplodeBinary, ImplodeText };

struct PackedEntry {
  EntryValues values;                              // what the header holds
  std::array<uint8_t, kEntryHeaderSize> header{};  // ready for the stream
  std::vector<uint8_t> packed;                     // the data that follow the header
  uint32_t unpackedSize = 0;                       // bytes the reader unpacks and checks
  uint8_t method = kStored;
  uint8_t flags = 0;                // bit 0: a text entry (set only for the text table sets)
  TableSet set = TableSet::Binary;  // the table set, for an imploded entry
  bool droppedNonZero = false;      // the file's bytes after unpackedSize are not all zero
};

// What packing needs for a whole run: the settings, the cost tables of the three table sets and
// the parser's buffers.
struct Packer {
  ParseMode mode = ParseMode::Optimal;
  ParseLimits limits;
  MethodChoice choice = MethodChoice::Smallest;
  std::array<CostModel, 3> models;  // indexed by TableSet
  ParseWorkspace workspace;
  std::vector<Token> tokens;      // the parse being made
  std::vector<Token> bestTokens;  // the best parse of the current entry so far
};

// Sets `packer` up for `mode` and `choice`.
void StartPacker(Packer& packer, ParseMode mode, MethodChoice choice);

// Packs `file` into `entry`; of its bytes the entry holds the first EntryUnpackedSize(file).
// Returns 0, or 1 when a forced Implode would need more than the kEntryBufferSize bytes an
// entry's data may hold (`entry.packed` then has the size it needed).
[[nodiscard]] int PackEntry(Packer& packer, const TrdosFile& file, PackedEntry& entry);

// Gives an entry without data one byte of data, which its unpacked size of 0 leaves unread, and
// says so in its header. A reader may take an archive that ends right after a header for a
// truncated one, so the last entry must not be without data.
void GiveEntryADataByte(PackedEntry& entry);

}  // namespace morvex
