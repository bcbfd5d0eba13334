// archive_name.cc: the rules on names: path parts, extensions, archive and Hobeta names.
#include "archive/archive_name.h"

namespace morvex {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The suffix morvex adds to a name that is taken: a digit or a lower-case letter.
bool IsNameSuffix(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool HasExtension(std::string_view path, std::string_view extension) {
  const std::string_view name = FileNameOf(path);
  if (name.size() < extension.size() + 2) return false;
  const std::size_t dot = name.size() - extension.size() - 1;
  return name[dot] == '.' && EqualNoCase(name.substr(dot + 1), extension);
}

// Only the last point of the last path component counts.
ArchiveMode ModeFromExtension(const char* name, std::size_t length) {
  for (std::size_t i = length; i-- > 0;) {
    const char c = name[i];
    if (c == '/' || c == '\\') return ArchiveMode::Unresolved;
    if (c != '.') continue;
    const char* rest = name + i + 1;
    const std::size_t restLength = length - i - 1;
    if (restLength < 2 || rest[0] != '$' || (rest[1] != 'Z' && rest[1] != 'z')) {
      return ArchiveMode::Unresolved;
    }
    if (restLength == 2) return ArchiveMode::Single;
    if (restLength == 3 && rest[2] >= '0' && rest[2] <= '9') return ArchiveMode::MultiVolume;
    return ArchiveMode::Unresolved;
  }
  return ArchiveMode::Unresolved;
}

int VolumeDigit(std::string_view name) {
  return ModeFromExtension(name) == ArchiveMode::MultiVolume ? name.back() - '0' : -1;
}

std::string_view ArchiveStem(std::string_view name) {
  switch (ModeFromExtension(name)) {
    case ArchiveMode::Single:
      return name.substr(0, name.size() - 3);
    case ArchiveMode::MultiVolume:
      return name.substr(0, name.size() - 4);
    default:
      return name;
  }
}

std::string VolumeName(std::string_view stem, int volume) {
  std::string name(stem);
  name += ".$Z";
  if (volume != kSingleArchive) name += static_cast<char>('0' + volume);
  return name;
}

std::string VolumeSetStem(const uint8_t* trdosName) {
  std::string stem;
  for (std::size_t i = 0; i < kTrdosNameSize; ++i) {
    const uint8_t byte = trdosName[i];
    stem +=
        byte > 0x20 && byte < 0x7F && byte != '/' && byte != '\\' ? static_cast<char>(byte) : '_';
  }
  while (stem.size() > 1 && stem.back() == '_') stem.pop_back();
  return stem;
}

bool IsArchiveOwnName(std::string_view archiveName, std::string_view candidate) {
  const std::string_view file = FileNameOf(archiveName);
  if (ModeFromExtension(file) == ArchiveMode::Unresolved) return false;
  if (ModeFromExtension(candidate) == ArchiveMode::Unresolved) return false;
  return EqualNoCase(ArchiveStem(file), ArchiveStem(candidate));
}

bool HasHobetaName(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.size() < 2 || extension[0] != '$') return false;
  return extension.size() == 2 || (extension.size() == 3 && IsNameSuffix(extension[2]));
}

ContainerName ContainerNameOf(std::string_view fileName) {
  for (const char* extension :
       {"zip", "7z", "rar", "tar", "tgz", "tbz", "tbz2", "txz", "lha", "lzh", "cab", "iso"}) {
    if (HasExtension(fileName, extension)) return ContainerName::Container;
  }
  for (const char* extension : {"gz", "bz2", "xz"}) {
    if (!HasExtension(fileName, extension)) continue;
    // NAME.tar.gz is a tar read through its compression, in one step.
    const std::string_view stem =
        fileName.substr(0, fileName.size() - std::char_traits<char>::length(extension) - 1);
    return HasExtension(stem, "tar") ? ContainerName::Container : ContainerName::SingleStream;
  }
  return ContainerName::None;
}

std::string SingleMemberName(std::string_view fileName) {
  const std::string name(FileNameOf(fileName));
  const std::size_t point = name.find_last_of('.');
  return point == std::string::npos || point == 0 ? name : name.substr(0, point);
}

}  // namespace morvex
