// image_output.cc: the image written under a temporary name and renamed into place.
#include "image/image_output.h"

namespace morvex {
namespace {

constexpr int kTemporaryTries = 100;

}  // namespace

bool OutputIsInTheWay(Host& platform, const char* output, bool force) {
  return !force && NameIsTaken(platform, output);
}

bool WriteImageFile(Host& platform, const char* output, bool force,
                    const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temporary;
  FileHandle file;
  bool created = false;
  for (int attempt = 0; attempt < kTemporaryTries && !created; ++attempt) {
    temporary = std::string(output) + ".tmp" + (attempt == 0 ? "" : std::to_string(attempt));
    created = CreateNewFile(platform, temporary.c_str(), file);
  }
  if (!created) {
    error = "can't create a temporary file beside " + std::string(output);
    return false;
  }
  const bool written = WriteFile(platform, file, bytes.data(), bytes.size());
  const bool closed = CloseFile(platform, file);
  if (!written || !closed) {
    RemoveFile(platform, temporary.c_str());
    error = "can't write " + temporary + " (is the disk full?)";
    return false;
  }
  // Looked at again: a file may have appeared under the name while the image was written.
  if (OutputIsInTheWay(platform, output, force)) {
    RemoveFile(platform, temporary.c_str());
    error = std::string(output) + " exists; -f replaces it";
    return false;
  }
  if (!RenameFile(platform, temporary.c_str(), output, force)) {
    RemoveFile(platform, temporary.c_str());
    error = "can't rename " + temporary + " to " + output;
    return false;
  }
  return true;
}

}  // namespace morvex
