// amendo's command text and its split, on arbitrary arguments. Checks that
// there are at most three words, that the words put back together with
// blanks give the text (all of it when fewer than three, its start
// otherwise), and the output-name rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Byte 1 separates arguments, as the shell would have split them.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 1)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> pointers;
    for (const auto& a : arguments) pointers.push_back(a.c_str());

    const std::string text = amendo::TakeCommandText(amendo::JoinArguments(pointers));
    Check(text.find_first_of(std::string("\r\0", 2)) == std::string::npos);
    Check(text.empty() || text[0] != ' ');
    Check(amendo::UpperCased(text).size() == text.size());
    const amendo::CommandWords words = amendo::SplitCommandText(text);
    Check(words.count >= 0 && words.count <= amendo::kMaxWords);
    Check((words.count == 0) == text.empty());
    std::string joined;
    for (int i = 0; i < words.count; ++i) joined += (i > 0 ? " " : "") + words.slots[i];
    if (words.count < amendo::kMaxWords) {
        Check(joined == text);
    } else {
        Check(text.compare(0, joined.size(), joined) == 0);
        Check(joined.size() == text.size() || text[joined.size()] == ' ');
    }
    const amendo::FileNames names = amendo::NamesFromWords(words);
    Check(!names.output.empty() || names.input.empty());
    return 0;
}
