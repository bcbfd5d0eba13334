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

// The bytes of `file` that an archive entry holds: the size the reader derives from the
// catalogue values (type "B": start + 4; a size that disagrees with the sector count: all the
// sectors).
[[nodiscard]] uint32_t EntryUnpackedSize(const TrdosFile& file);

// Packs `file` into `entry`. Returns 0, or 1 when a forced Implode would need more than the
// kInputBufferSize bytes an entry's data may hold (`entry.packed` then has the size it needed).
[[nodiscard]] int PackEntry(Packer& packer, const TrdosFile& file, PackedEntry& entry);

}  // namespace morvex
