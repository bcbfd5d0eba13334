// td0_set.cc: finding and joining the continuation files of a TeleDisk set.
#include "trdos/td0_set.h"

#include "platform/whole_file.h"
#include "trdos/td0_image.h"

namespace morvex {

uint32_t JoinTd0Continuations(Host& host, const std::string& name, std::vector<uint8_t>& bytes,
                              std::vector<std::string>& notes) {
  if (name.empty() || name.back() != '0' || !IsTd0Image(bytes.data(), bytes.size()) ||
      bytes[2] != 0 || bytes.size() >= kTd0LargestImage) {
    return 0;
  }
  const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + kTd0HeaderSize);
  uint32_t joined = 0;
  for (uint32_t volume = 1; volume < kTd0MostVolumes; ++volume) {
    std::string next = name;
    next.back() = static_cast<char>('0' + volume);
    std::vector<uint8_t> file;
    uint64_t size = 0;
    const WholeFileResult read = ReadWholeFile(
        host, next.c_str(), kTd0LargestImage - bytes.size() + kTd0HeaderSize, file, size);
    if (read == WholeFileResult::CantOpen) break;
    if (read == WholeFileResult::TooLarge) {
      notes.push_back(next +
                      " would make the set larger than a TeleDisk image may be; the set "
                      "is read without it");
      break;
    }
    if (read != WholeFileResult::Read) {
      notes.push_back("can't read " + next + "; the set is read without it");
      break;
    }
    if (!IsTd0Image(file.data(), file.size()) || file[0] != first[0] || file[2] != volume ||
        file[3] != first[3]) {
      notes.push_back(next + " is not the next volume of the set; the set is read without it");
      break;
    }
    bytes.insert(bytes.end(), file.begin() + kTd0HeaderSize, file.end());
    ++joined;
  }
  return joined;
}

}  // namespace morvex
