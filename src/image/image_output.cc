// image_output.cc: the image written under a temporary name and renamed into place.
#include "image/image_output.h"

#include "platform/atomic_output.h"

namespace morvex {

bool OutputIsInTheWay(Host& platform, const char* output, bool force) {
  return !force && NameIsTaken(platform, output);
}

bool WriteImageFile(Host& platform, const char* output, bool force,
                    const std::vector<uint8_t>& bytes, std::string& error) {
  AtomicOutput image;
  image.temporarySuffix = ".tmp";
  image.replace = force;
  OutputResult result = AddOutputFile(platform, image, output, bytes);
  if (result == OutputResult::Written) result = CommitOutput(platform, image);
  const std::string& temporary = image.files.back().temporaryName;
  switch (result) {
    case OutputResult::Written:
      return true;
    case OutputResult::CantCreate:
      error = "can't create a temporary file beside " + std::string(output);
      break;
    case OutputResult::CantWrite:
      error = "can't write " + temporary + " (is the disk full?)";
      break;
    case OutputResult::NameTaken:
      // A file appeared under the name while the image was written.
      error = std::string(output) + " exists; -f replaces it";
      break;
    case OutputResult::CantRename:
      error = "can't rename " + temporary + " to " + output;
      break;
  }
  return false;
}

}  // namespace morvex
