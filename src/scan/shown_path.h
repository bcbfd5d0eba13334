// shown_path.h: paths as morvex-scan shows them: in its report with the separator of its host
// ('\\' on Windows, '/' elsewhere), inside containers too; in its JSON with '/' on every system.
// Paths relative to an extraction folder keep '/', which every host follows.
#pragma once

#include <string>

namespace morvex {

// `folder` and `name` joined with `separator`, the host's (Host::PathSeparator): `name`'s own
// '/' (the folders of a container member) become that separator too.
[[nodiscard]] std::string ShownJoin(char separator, const std::string& folder,
                                    const std::string& name);

// `path` as the JSON gives it: '/' between its parts. A '\\' is a separator only on Windows.
[[nodiscard]] std::string JsonPath(const std::string& path);

}  // namespace morvex
