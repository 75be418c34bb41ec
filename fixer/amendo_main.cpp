// amendo: rewrites a header written by lumicast or lumitile, with four "//"
// comment lines instead of the box comment and the dropped first letter of its
// identifiers restored.
#include <iostream>
#include <new>

#include "command_text.h"
#include "dialogue.h"
#include "fatal_error.h"
#include "header_rewrite.h"
#include "platform/command_tail.h"
#include "platform/console.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusNotEnoughArguments = 2;

constexpr amendo::ErrorLocation kOutOfMemoryLocation{0x1F3A, 0x0F00};

int ReportFatalError(const amendo::FatalError& error) {
    std::cout << amendo::FormatFatalReport(error) << std::flush;
    if (amendo::platform::StdinIsTerminal() && amendo::platform::StdoutIsTerminal()) {
        std::cout << "\n" << amendo::kReturnToSystemPrompt << std::flush;
        amendo::platform::WaitForFreshKeyPress();
        std::cout << "\n" << std::flush;
    }
    return kStatusFailed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace amendo;
    platform::PrepareProcessSignals();
    std::ios::sync_with_stdio(false);
    if (platform::StdoutIsTerminal()) std::cout << std::unitbuf;
    platform::ClearScreen(std::cout);

    try {
        const CommandText text = TakeCommandText(platform::CommandTail(argc, argv));
        const CommandWords typedWords = SplitCommandText(text.typed);
        const FileNames typed = NamesFromWords(typedWords);
        const FileNames shown = NamesFromWords(SplitCommandText(text.upper));

        switch (ShowOpeningMessages(typedWords.count, shown, std::cout)) {
            case NextStep::EndNotEnoughArguments:
                return kStatusNotEnoughArguments;
            case NextStep::AskFirst: {
                platform::RawKeyboard keyboard;
                switch (AskOverwrite(shown.output, platform::NextKey, std::cout)) {
                    case Answer::GoOn:
                        break;
                    case Answer::Decline:
                        return kStatusDone;
                    case Answer::InputEnded:
                        return kStatusFailed;
                }
                break;
            }
            case NextStep::Rewrite:
                break;
        }
        RewriteHeader(typed, shown, std::cout);
        return kStatusDone;
    } catch (const FatalError& error) {
        return ReportFatalError(error);
    } catch (const std::bad_alloc&) {
        return ReportFatalError(FatalError(FailureKind::Unprintable, kOutOfMemoryLocation));
    }
}
