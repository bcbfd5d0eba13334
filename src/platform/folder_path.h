// folder_path.h: a folder reached by a path one part at a time, each part held before the next
// is opened in it, made where missing: for outputs under a folder the user named, so that no
// link put in place of a part, then or later, leads a write elsewhere. Built on the host.
#pragma once

#include <string>

#include "platform/host.h"

namespace morvex {

enum class FolderResult : int {
  Held = 0,  // the folder is held open in `folder`
  InTheWay,  // a part is taken by something that is no folder of its own: a file, a link
  Failed,    // a part could not be opened or made; `error` says why
};

// Holds the folder `path` open, making it and the folders above it that are missing; links
// among the parts that exist are the user's and are followed. Returns a FolderResult.
[[nodiscard]] FolderResult OpenOrMakeFolder(Host& host, const std::string& path,
                                            FolderHandle& folder, int& error);

// Holds the folder `below` ("a/b/c"; "" for `base` itself) under the held folder `base`,
// making each part that is missing; a part that exists must be a folder and never a link.
// Returns a FolderResult.
[[nodiscard]] FolderResult OpenOrMakeFolderBelow(Host& host, FolderHandle& base,
                                                 const std::string& below, FolderHandle& folder,
                                                 int& error);

// Holds the existing folder `path` open, following links as the user's, a part at a time
// where the whole path is longer than the system takes at once. Returns a FolderResult (Failed
// for a part that is missing).
[[nodiscard]] FolderResult OpenFolderPath(Host& host, const std::string& path, FolderHandle& folder,
                                          int& error);

// The text for a result other than Held.
[[nodiscard]] std::string FolderResultText(Host& host, FolderResult result, int error);

}  // namespace morvex
