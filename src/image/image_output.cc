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
    case OutputResult::CantCreate: {
      // A final name that fits may still leave no room for the temporary name's suffix.
      const std::string temporaryName = std::string(output) + image.temporarySuffix;
      const std::size_t slash = temporaryName.find_last_of('/');
      const std::size_t length =
          slash == std::string::npos ? temporaryName.size() : temporaryName.size() - slash - 1;
      if (length > kLongestFileName) {
        error = "can't create the temporary file " + temporaryName + ": its name is too long (" +
                std::to_string(length) + " characters, a file name has at most " +
                std::to_string(kLongestFileName) + ")";
      } else {
        error = "can't create a temporary file beside " + std::string(output);
      }
      break;
    }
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
