// amendo's command text and its split, on arbitrary arguments. Checks that the
// typed and the upper-cased text split alike, that there are at most three
// words, and that every word comes from the text.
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

    const amendo::CommandText text = amendo::TakeCommandText(amendo::JoinArguments(pointers));
    Check(text.typed.size() == text.upper.size());
    const amendo::CommandWords typed = amendo::SplitCommandText(text.typed);
    const amendo::CommandWords upper = amendo::SplitCommandText(text.upper);
    Check(typed.count >= 0 && typed.count <= amendo::kMaxWords);
    Check(typed.count == upper.count);
    for (int i = 0; i < typed.count; ++i) {
        Check(typed.slots[i].size() == upper.slots[i].size());
        Check(text.typed.find(typed.slots[i]) != std::string::npos);
    }
    const amendo::FileNames names = amendo::NamesFromWords(typed);
    Check(!names.output.empty() || names.input.empty());
    return 0;
}
