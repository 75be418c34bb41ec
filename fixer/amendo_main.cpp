// amendo: rewrites a header written by lumicast or lumitile, with four "//"
// comment lines instead of the box comment and the dropped first letter of its
// identifiers restored.
#include <iostream>
#include <new>
#include <span>

#include "command_text.h"
#include "dialogue.h"
#include "error_locations.h"
#include "fatal_error.h"
#include "header_rewrite.h"
#include "platform/console_keys.h"
#include "platform/key_wait.h"
#include "platform/program_arguments.h"
#include "platform/standard_streams.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusNotEnoughArguments = 2;

int ReportFatalError(const amendo::FatalError& error) {
    std::cout << amendo::FormatFatalReport(error) << std::flush;
    if (os::IsConsole(os::Stream::Input) && os::IsConsole(os::Stream::Output)) {
        std::cout << "\n" << amendo::kReturnToSystemPrompt << std::flush;
        os::WaitForKey(os::KeyWait::TakeFreshKey);
        std::cout << "\n" << std::flush;
    }
    return kStatusFailed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace amendo;
    os::EnsureStandardStreamsOpen();
    os::PrepareKeyboardForEndingSignals();
    std::ios::sync_with_stdio(false);
    if (os::IsConsole(os::Stream::Output)) std::cout << std::unitbuf;

    try {
        const std::string text = TakeCommandText(
            CommandTail(os::TypedCommandLine(),
                        std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0)));
        // Asked for by people and scripts: no screen clear, no file touched.
        switch (RequestIn(text)) {
            case Request::Help:
                ShowHelp(std::cout);
                return kStatusDone;
            case Request::Version:
                ShowVersion(std::cout);
                return kStatusDone;
            case Request::Rewrite:
                break;
        }
        os::ClearScreen(std::cout);
        const CommandWords words = SplitCommandText(text);
        const FileNames names = NamesFromWords(words);
        const ConsoleKind consoleKind =
            os::IsConsole(os::Stream::Output) ? ConsoleKind::Terminal : ConsoleKind::FileOrPipe;

        const NextStep next = ShowOpeningMessages(words.count, names, std::cout, consoleKind);
        if (next != NextStep::EndNotEnoughArguments) {
            std::cout << std::flush;
            WarnAboutRepairedNames(names, std::cerr);
        }
        switch (next) {
            case NextStep::EndNotEnoughArguments:
                return kStatusNotEnoughArguments;
            case NextStep::AskFirst: {
                os::RawKeyboard keyboard;
                switch (
                    AskOverwrite(ShownName(names.output, consoleKind), os::NextKey, std::cout)) {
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
        RewriteHeader(names, std::cout, consoleKind);
        return kStatusDone;
    } catch (const FatalError& error) {
        return ReportFatalError(error);
    } catch (const std::bad_alloc&) {
        return ReportFatalError(FatalError(FailureKind::Unprintable, location::kOutOfMemory));
    }
}
