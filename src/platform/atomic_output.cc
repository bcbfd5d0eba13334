// atomic_output.cc: temporary files, their commit under the final names, and the way back.
#include "platform/atomic_output.h"

namespace morvex {
namespace {

constexpr int kTemporaryTries = 100;

// Marks the file at `index` as the one a failure concerns, takes the set back and returns
// `result`.
OutputResult Fail(Host& platform, AtomicOutput& output, std::size_t index, OutputResult result) {
  output.failedFile = static_cast<long>(index);
  AbandonOutput(platform, output);
  return result;
}

}  // namespace

OutputResult BeginOutputFile(Host& platform, AtomicOutput& output, const std::string& finalName) {
  // Tracked before it exists: once the temporary file is there, nothing may fail to record it.
  output.files.emplace_back();
  OutputFile& file = output.files.back();
  file.finalName = finalName;
  const std::string base = finalName + output.temporarySuffix;
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::string name = attempt == 0 ? base : base + std::to_string(attempt);
    if (CreateTemporaryFile(platform, name.c_str(), file.handle)) {
      file.temporaryName = std::move(name);
      file.created = true;
      return OutputResult::Written;
    }
  }
  return Fail(platform, output, output.files.size() - 1, OutputResult::CantCreate);
}

OutputResult WriteOutput(Host& platform, AtomicOutput& output, const void* bytes,
                         std::size_t count) {
  OutputFile& file = output.files.back();
  if (WriteFile(platform, file.handle, bytes, count)) return OutputResult::Written;
  return Fail(platform, output, output.files.size() - 1, OutputResult::CantWrite);
}

OutputResult FinishOutputFile(Host& platform, AtomicOutput& output) {
  OutputFile& file = output.files.back();
  // A close that reports an error may mean the data never reached the disk.
  if (!CloseFile(platform, file.handle)) {
    return Fail(platform, output, output.files.size() - 1, OutputResult::CantWrite);
  }
  file.written = true;
  return OutputResult::Written;
}

OutputResult AddOutputFile(Host& platform, AtomicOutput& output, const std::string& finalName,
                           const std::vector<uint8_t>& bytes) {
  OutputResult result = BeginOutputFile(platform, output, finalName);
  if (result == OutputResult::Written) {
    result = WriteOutput(platform, output, bytes.data(), bytes.size());
  }
  if (result == OutputResult::Written) result = FinishOutputFile(platform, output);
  return result;
}

OutputResult CommitOutput(Host& platform, AtomicOutput& output) {
  // Looked at again: a file may have appeared under a name while the set was written. Found
  // here, it costs no rename to take back.
  if (!output.replace) {
    for (std::size_t i = 0; i < output.files.size(); ++i) {
      if (NameIsTaken(platform, output.files[i].finalName.c_str())) {
        return Fail(platform, output, i, OutputResult::NameTaken);
      }
    }
  }
  for (std::size_t i = 0; i < output.files.size(); ++i) {
    OutputFile& file = output.files[i];
    if (!file.written) return Fail(platform, output, i, OutputResult::CantWrite);
    if (!RenameFile(platform, file.temporaryName.c_str(), file.finalName.c_str(), output.replace)) {
      return Fail(platform, output, i, OutputResult::CantRename);
    }
    file.created = false;
    file.placed = true;
  }
  output.committed = true;
  return OutputResult::Written;
}

void AbandonOutput(Host& platform, AtomicOutput& output) {
  if (output.committed) return;
  for (OutputFile& file : output.files) {
    if (IsOpen(file.handle)) CloseFile(platform, file.handle);
    if (file.placed) {
      // This run's own file: the name held nothing it could replace, or replacing was asked for.
      RemoveFile(platform, file.finalName.c_str());
      file.placed = false;
    } else if (file.created) {
      RemoveFile(platform, file.temporaryName.c_str());
      file.created = false;
    }
    file.written = false;
  }
}

}  // namespace morvex
