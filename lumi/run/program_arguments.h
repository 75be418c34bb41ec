// The words of lumi's command line after the program name, in UTF-8 on every
// platform: on Windows taken from the UTF-16 command line and split by the
// rules the classic programs use (the platform library's splitter, without
// wildcard expansion; quotes and backslashes as Windows programs have always
// taken them), so any name the file system holds arrives intact whatever the
// code page.
#pragma once

#include <string>
#include <vector>

namespace lumi::run {

// `argc` and `argv` are main's; Windows hands over one string instead, which
// is split here.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace lumi::run
