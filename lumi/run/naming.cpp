#include "lumi/run/naming.h"

#include "platform/host_system.h"

namespace lumi::run {

namespace {

bool IsSeparator(char c) {
    return os::IsDirectorySeparator(c);
}

bool IsIdentifierByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the extension's dot is in `name`, or npos.
std::size_t ExtensionDot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == 0 ? std::string_view::npos : dot;
}

// A name's length as the file system counts it: bytes on POSIX, UTF-16 units
// on Windows (where names are UTF-8 here: one unit for each character, two
// for one of four bytes).
std::size_t NameLength(std::string_view name) {
    if constexpr (os::kSystem != os::System::Windows) return name.size();
    std::size_t units = 0;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

}  // namespace

std::string_view FileNameOf(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1])) --start;
    return path.substr(start);
}

std::string_view StemOf(std::string_view path) {
    const std::string_view name = FileNameOf(path);
    return name.substr(0, ExtensionDot(name));
}

std::optional<std::string> OptionFilePathFor(std::string_view imagePath) {
    const std::string_view name = FileNameOf(imagePath);
    const std::size_t nameStart = imagePath.size() - name.size();
    const std::size_t dot = ExtensionDot(name);
    const std::size_t end = dot == std::string_view::npos ? imagePath.size() : nameStart + dot;
    std::string optionFile = std::string(imagePath.substr(0, end)) + ".lumi";
    if (optionFile == imagePath || NameLength(FileNameOf(optionFile)) > kLongestFileName) {
        return std::nullopt;
    }
    return optionFile;
}

std::string PathBeside(std::string_view optionFile, std::string_view path) {
    bool absolute = !path.empty() && IsSeparator(path[0]);
#ifdef _WIN32
    absolute = absolute || (path.size() >= 2 && path[1] == ':');
#endif
    if (absolute) return std::string(path);
    const std::string_view name = FileNameOf(optionFile);
    return std::string(optionFile.substr(0, optionFile.size() - name.size())) + std::string(path);
}

std::string SymbolFromFileName(std::string_view imagePath) {
    std::string symbol(StemOf(imagePath));
    for (char& c : symbol) {
        if (!IsIdentifierByte(c)) c = '_';
    }
    if (symbol.empty() || IsDigit(symbol[0])) symbol.insert(symbol.begin(), '_');
    return symbol;
}

std::string DefaultOutputBase(std::string_view imagePath, std::string_view outputDirectory) {
    const std::string_view stem = StemOf(imagePath);
    if (outputDirectory.empty() || outputDirectory == ".") return std::string(stem);
    std::string base(outputDirectory);
    if (!IsSeparator(base.back())) base += '/';
    return base + std::string(stem);
}

}  // namespace lumi::run
