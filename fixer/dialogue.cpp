#include "dialogue.h"

namespace amendo {

namespace {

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

void ShowFileNames(const FileNames& names, std::ostream& console) {
    console << " Input file: " << UpperCased(names.input) << "\n"
            << "Output file: " << UpperCased(names.output) << "\n"
            << "\n";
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
               "The manual: man amendo\n";
}

void ShowVersion(std::ostream& console) {
    console << "amendo " LUMI_VERSION "\n";
}

NextStep ShowOpeningMessages(int wordCount, const FileNames& names, std::ostream& console) {
    switch (wordCount) {
        case 0:
            ShowFullBanner(console);
            console << kNotEnoughArguments << "\n";
            return NextStep::EndNotEnoughArguments;
        case 1:
            ShowShortBanner(console);
            ShowFileNames(names, console);
            return NextStep::Rewrite;
        case 2:
            return NextStep::Rewrite;
        default:
            ShowFullBanner(console);
            ShowFileNames(names, console);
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
