#include "platform/command_line_words.h"

namespace os {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

class Scanner {
  public:
    Scanner(std::string_view line, const LeadBytePredicate& isLeadByte)
        : line_(line), isLeadByte_(isLeadByte) {}

    bool AtEnd() const { return at_ >= line_.size(); }
    char Peek(std::size_t ahead = 0) const {
        return at_ + ahead < line_.size() ? line_[at_ + ahead] : '\0';
    }
    void Skip(std::size_t n = 1) { at_ += n; }

    // Copies one character into `word`: both bytes of a double-byte one, so
    // its second byte is never seen as a blank, quote or backslash.
    void TakeCharacter(std::string& word) {
        const bool twoBytes = isLeadByte_ && isLeadByte_(static_cast<unsigned char>(line_[at_])) &&
                              at_ + 1 < line_.size();
        const std::size_t n = twoBytes ? 2 : 1;
        word.append(line_.substr(at_, n));
        at_ += n;
    }

    std::string ProgramName() {
        std::string name;
        if (Peek() == '"') {
            Skip();
            while (!AtEnd() && Peek() != '"') TakeCharacter(name);
            if (!AtEnd()) Skip();
        } else {
            while (!AtEnd() && !IsBlank(Peek())) TakeCharacter(name);
        }
        return name;
    }

    std::string Argument() {
        std::string word;
        bool quoted = false;
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '\\') {
                std::size_t run = 0;
                while (Peek(run) == '\\') ++run;
                if (Peek(run) != '"') {
                    word.append(run, '\\');
                    Skip(run);
                    continue;
                }
                word.append(run / 2, '\\');
                Skip(run);
                if (run % 2 == 1) {
                    word += '"';
                    Skip();
                    continue;
                }
                // An even run: the quote that follows opens or closes.
            } else if (c != '"') {
                if (IsBlank(c) && !quoted) break;
                TakeCharacter(word);
                continue;
            }
            if (quoted && Peek(1) == '"') {
                // Two quotes in a quoted stretch: one quote character, and the
                // stretch is over.
                word += '"';
                Skip(2);
                quoted = false;
            } else {
                quoted = !quoted;
                Skip();
            }
        }
        return word;
    }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) Skip();
    }

  private:
    std::string_view line_;
    const LeadBytePredicate& isLeadByte_;
    std::size_t at_ = 0;
};

}  // namespace

CommandLineWords SplitCommandLine(std::string_view line, const LeadBytePredicate& isLeadByte) {
    Scanner scanner(line, isLeadByte);
    CommandLineWords words;
    words.program = scanner.ProgramName();
    for (;;) {
        scanner.SkipBlanks();
        if (scanner.AtEnd()) break;
        words.arguments.push_back(scanner.Argument());
    }
    return words;
}

}  // namespace os
