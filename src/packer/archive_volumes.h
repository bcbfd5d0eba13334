// archive_volumes.h: the archive stream cut into the Hobeta files of the archive (NAME.$Z, or
// NAME.$Z0 to NAME.$Z9), and the writing of those files: all of them, or none.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/volume_stream.h"
#include "platform/platform.h"

namespace morvex {

// The reader refuses to look past a full tenth volume, so the stream must end before its end.
inline constexpr uint32_t kLongestStream = kMaxVolumes * kMaxFileBytes - 1;

using OwnName = std::array<uint8_t, kTrdosNameSize>;  // the archive's own name, blank-filled

// Results of laying out and writing the volumes.
enum VolumeResult : int {
  kVolumesOk = 0,
  kVolumesNoEntry,     // an empty stream: a volume holds at least one byte
  kVolumesTooLong,     // more than kLongestStream bytes
  kVolumesExist,       // a file of the archive's names exists and overwriting was not allowed
  kVolumesCantCreate,  // no temporary file beside a volume's name could be created
  kVolumesCantWrite,   // a file could not be written, closed or renamed
};

// The longest name that morvex opens as it is typed: its name buffer less the terminator.
inline constexpr std::size_t kLongestArchiveName = kArchiveNameSize - 1;

// The longest name of one path component that the file systems written to take.
inline constexpr std::size_t kLongestFileName = 255;

// The temporary name each volume is written under until the whole set is in place.
inline constexpr char kVolumeTemporarySuffix[] = ".part";

// The name of the single archive that `argument` names, read as morvex reads it: NAME.$Z stays,
// NAME.$Z and a digit loses the digit, any other name gets ".$Z" appended.
[[nodiscard]] std::string SingleArchiveName(const std::string& argument);

// The own name that an archive file `singleName` carries by default: the last path component
// without its ".$Z", cut to 8 characters and filled out with blanks.
[[nodiscard]] OwnName DefaultOwnName(const std::string& singleName);

struct VolumeFile {
  std::string name;            // NAME.$Z, or NAME.$Z0 to NAME.$Z9
  std::vector<uint8_t> bytes;  // the whole Hobeta file
};

// Cuts `stream` into the files of the archive `singleName`: one file when the stream fits one
// volume, else full volumes of kMaxFileBytes stream bytes each but the last. The first (or only)
// file carries `ownName` and "ZIP" in its type and start, later ones "********ZIP". Returns
// kVolumesOk, kVolumesNoEntry or kVolumesTooLong.
[[nodiscard]] VolumeResult LayOutVolumes(const std::vector<uint8_t>& stream,
                                         const std::string& singleName, const OwnName& ownName,
                                         std::vector<VolumeFile>& volumes);

// The eleven names an archive `singleName` may use: NAME.$Z and NAME.$Z0 to NAME.$Z9, with the
// extension's letter as `singleName` has it; with `eitherCase`, the eleven with the other case
// of that letter too (morvex takes NAME.$z for NAME.$Z).
[[nodiscard]] std::vector<std::string> ArchiveFileNames(const std::string& singleName,
                                                        bool eitherCase = false);

// The length of the last path component of `name`.
[[nodiscard]] std::size_t LastComponentLength(const std::string& name);

// How WriteVolumes treats the archive's names: replaced (with -f: in either case of the
// extension's letter; with --append: as they are written), or refused when one is taken.
enum class ExistingArchive { Refuse, Replace, ReplaceSameCase };

// Writes `volumes` under temporary names (NAME.part) and renames them when all are complete.
// With Refuse nothing is written when any of the archive's names is taken, in either case;
// otherwise the old files of those names are moved aside and removed only once every new volume
// is in place (so that no stale volume is read with the new ones), and put back when anything
// fails. On failure no new file is left behind and the old archive stands as it was. Returns
// kVolumesOk, kVolumesExist, kVolumesCantCreate or kVolumesCantWrite, with `failedName` naming
// the file; after kVolumesOk, `notRemoved` names the old files that could not be removed (under
// held names).
[[nodiscard]] VolumeResult WriteVolumes(Host& host, const std::vector<VolumeFile>& volumes,
                                        const std::string& singleName, ExistingArchive existing,
                                        std::string& failedName,
                                        std::vector<std::string>& notRemoved);

}  // namespace morvex
