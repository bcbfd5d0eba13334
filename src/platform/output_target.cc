// output_target.cc: telling what an output name holds before it is written.
#include "platform/output_target.h"

#include "platform/platform.h"

namespace morvex {

OutputTarget LookAtOutput(Host& host, const char* name) {
  PathInfo info;
  if (!host.LookAtPath(name, info)) {
    // Nothing there; any other failure to look leaves the create to fail and say so.
    return OutputTarget::Create;
  }
  switch (info.kind) {
    case PathKind::Missing:  // a dangling link
      return OutputTarget::Link;
    case PathKind::Directory:
      return info.isLink ? OutputTarget::Link : OutputTarget::Folder;
    case PathKind::File:
      return info.isLink ? OutputTarget::Link : OutputTarget::Replace;
    case PathKind::Special:
      return OutputTarget::WriteInto;  // OpenSpecialForWriting refuses what takes no stream
  }
  return OutputTarget::CantBeWritten;
}

bool WriteIntoSpecial(Host& host, const char* name, const void* bytes, std::size_t count) {
  FileHandle file;
  if (!host.OpenSpecialForWriting(name, file)) return false;
  const bool written = WriteFile(host, file, bytes, count);
  return CloseFile(host, file) && written;
}

}  // namespace morvex
