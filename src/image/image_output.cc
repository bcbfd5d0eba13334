// image_output.cc: the images written under temporary names and renamed into place.
#include "image/image_output.h"

#include <cstring>

namespace morvex {
namespace {

// What a failed step of `images` says, for the file `name` it concerns.
std::string ErrorText(const ImageFiles& images, OutputResult result, const std::string& name) {
  std::string temporary = name + images.output.temporarySuffix;
  for (const OutputFile& file : images.output.files) {
    if (file.finalName == name && !file.temporaryName.empty()) temporary = file.temporaryName;
  }
  switch (result) {
    case OutputResult::Written:
      break;
    case OutputResult::CantCreate: {
      // A final name that fits may still leave no room for the temporary name's suffix.
      const std::size_t slash = temporary.find_last_of('/');
      const std::size_t length =
          slash == std::string::npos ? temporary.size() : temporary.size() - slash - 1;
      if (length > kLongestFileName) {
        return "can't create the temporary file " + temporary + ": its name is too long (" +
               std::to_string(length) + " characters, a file name has at most " +
               std::to_string(kLongestFileName) + ")";
      }
      return "can't create a temporary file beside " + name;
    }
    case OutputResult::CantWrite:
      return "can't write " + temporary + " (is the disk full?)";
    case OutputResult::NameTaken:
      // A file appeared under the name while the image was written.
      return name + " exists; -f replaces it";
    case OutputResult::CantRename:
      return "can't rename " + temporary + " to " + name;
  }
  return "";
}

}  // namespace

bool OutputIsInTheWay(Host& host, const char* output, bool force) {
  return !force && NameIsTaken(host, output);
}

std::string SplitOutputName(const char* output, int number) {
  const std::size_t length = std::strlen(output);
  // Every output ends in ".scl" or ".trd".
  const std::size_t stem = length >= 4 ? length - 4 : length;
  return std::string(output, stem) + std::to_string(number) + std::string(output + stem);
}

bool AddImageFile(Host& host, ImageFiles& images, const std::string& name,
                  const std::vector<uint8_t>& bytes, std::string& error) {
  const OutputResult result = AddOutputFile(host, images.output, name, bytes);
  if (result == OutputResult::Written) return true;
  error = ErrorText(images, result, name);
  return false;
}

bool CommitImageFiles(Host& host, ImageFiles& images, std::string& error) {
  const OutputResult result = CommitOutput(host, images.output);
  if (result == OutputResult::Written) return true;
  error = ErrorText(images, result, images.output.failedName);
  return false;
}

bool WriteImageFile(Host& host, const char* output, bool force, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  ImageFiles images(host, force);
  return AddImageFile(host, images, output, bytes, error) && CommitImageFiles(host, images, error);
}

}  // namespace morvex
