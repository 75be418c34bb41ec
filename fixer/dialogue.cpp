#include "dialogue.h"

#include <algorithm>

#include "line_repair.h"
#include "platform/host_system.h"

namespace amendo {

namespace {

// Where --help sends the reader: the manual page, or on Windows, which has no
// man reader, the page as text in the release ZIP (beside bin\).
constexpr const char* kManualPlace =
    os::kSystem == os::System::Windows ? "man\\amendo.txt" : "man amendo";

void ShowFullBanner(std::ostream& console) {
    console << "Amendo - lumitile / lumicast .h file fixer\n"
               "by Milo Tarrant [a.k.a. The Copper Newt] - http://newt.example.org/\n"
               "\n"
               "lumicast & lumitile by Velmar - http://velmar.example.org/\n"
               "\n"
               "usage: amendo input.h output.h\n"
               "if output.h is not specified, output.h is the same as input.h\n"
               "\n";
}

void ShowShortBanner(std::ostream& console) {
    console << "Amendo - lumitile / lumicast .h file fixer by Milo Tarrant [a.k.a. The Copper "
               "Newt].\n"
               "lumicast & lumitile by Velmar.\n"
               "\n"
               "usage: amendo input.h output.h\n"
               "if output.h is not specified, output.h is the same as input.h\n"
               "\n";
}

void ShowFileNames(const FileNames& names, std::ostream& console, ConsoleKind consoleKind) {
    console << " Input file: " << ShownName(names.input, consoleKind) << "\n"
            << "Output file: " << ShownName(names.output, consoleKind) << "\n"
            << "\n";
}

// A control byte or a wildcard: the rewrite refuses such a name as "Bad file
// name" before it opens anything.
bool IsRefusedName(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= 1 && b <= 31) || b == 127 || c == '*' || c == '?';
    });
}

}  // namespace

void ShowHelp(std::ostream& console) {
    console << "Usage: amendo INPUT.h [OUTPUT.h [ASK]]\n"
               "Tidies a header written by lumicast or lumitile: the box comment becomes four\n"
               "// lines, and the first letter the converters drop from the names comes back.\n"
               "\n"
               "  amendo INPUT.h                rewrite INPUT.h in place\n"
               "  amendo INPUT.h OUTPUT.h       write the rewritten INPUT.h to OUTPUT.h\n"
               "  amendo INPUT.h OUTPUT.h ASK   the same, asking before OUTPUT.h is overwritten\n"
               "\n"
               "  amendo --help      show this text\n"
               "  amendo --version   show the version\n"
               "\n"
               "The manual: "
            << kManualPlace << "\n";
}

void ShowVersion(std::ostream& console) {
    console << "amendo " LUMI_VERSION "\n";
}

std::string ShownName(std::string_view name, ConsoleKind consoleKind) {
    return ShownOn(consoleKind, UpperCased(name));
}

void WarnAboutRepairedNames(const FileNames& names, std::ostream& diagnostics) {
    if (IsRefusedName(names.input) || IsRefusedName(names.output)) return;
    if (FileNamePart(names.input).size() < 3) return;
    const std::string stem = RepairedStem(SearchKey(names.input), RepairPrefix(names.output));
    if (stem.empty() || IsIdentifierStem(stem)) return;
    const std::string source = names.input == names.output
                                   ? names.input + " gives"
                                   : names.input + " and " + names.output + " give";
    std::string shownNames;
    for (std::string_view suffix : graphics::classic_header::kNameSuffixes) {
        if (!shownNames.empty()) shownNames += ", ";
        shownNames += stem;
        shownNames += suffix;
    }
    diagnostics << "amendo: warning: " << source << " the names " << shownNames
                << ", which are not valid C identifiers\n"
                << std::flush;
}

NextStep ShowOpeningMessages(int wordCount, const FileNames& names, std::ostream& console,
                             ConsoleKind consoleKind) {
    switch (wordCount) {
        case 0:
            ShowFullBanner(console);
            console << kNotEnoughArguments << "\n";
            return NextStep::EndNotEnoughArguments;
        case 1:
            ShowShortBanner(console);
            ShowFileNames(names, console, consoleKind);
            return NextStep::Rewrite;
        case 2:
            return NextStep::Rewrite;
        default:
            ShowFullBanner(console);
            ShowFileNames(names, console, consoleKind);
            return NextStep::AskFirst;
    }
}

Answer AskOverwrite(const std::string& overwrittenName, const KeySource& nextKey,
                    std::ostream& console) {
    console << "WARNING! this will overwrite " << overwrittenName << ". Do you wish to continue?\n"
            << std::flush;
    for (;;) {
        std::optional<std::string> key = nextKey();
        if (!key) return Answer::InputEnded;
        if (*key == "y" || *key == "Y") return Answer::GoOn;
        if (*key == "n" || *key == "N") return Answer::Decline;
        console << "Please type either y or n.\n" << std::flush;
    }
}

}  // namespace amendo
