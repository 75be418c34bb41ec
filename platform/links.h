// Symbolic links read as text, for the names the kernel's own open reaches.
// On Windows the system's file calls follow links themselves and no name
// stands for an open descriptor, so there every answer is "nothing".
#pragma once

#include <optional>
#include <string>

namespace os {

// The text of the link at `path`, however long; nothing when it is no link.
std::optional<std::string> ReadLink(const std::string& path);

// The name a write through `path` reaches: links in its last component
// followed to the end, which need not exist (a dangling link names the file a
// write creates). Nothing when the links go round for more hops than the
// kernel follows.
std::optional<std::string> FinalTarget(const std::string& path);

// The open descriptor that `path` names, when it names one: /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a link leading to one of them.
std::optional<int> DescriptorNamedBy(const std::string& path);

}  // namespace os
