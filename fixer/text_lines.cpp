#include "text_lines.h"

#include <algorithm>
#include <cstring>

#include "error_locations.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace amendo {

namespace {

constexpr unsigned char kNul = 0;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCr = 13;
constexpr unsigned char kCtrlZ = 26;

bool IsSpecial(unsigned char b) {
    return b == kNul || b == kLf || b == kCr || b == kCtrlZ;
}

// The first byte in [from, to) that the line rules treat specially, or `to`.
// Header lines are long runs of ordinary text, so whole blocks are skipped at
// once: every special byte is below 27, and a block without such a byte needs
// no closer look.
const char* FindSpecial(const char* from, const char* to) {
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(static_cast<char>(kCtrlZ));
    while (to - from >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, limit), block);
        int mask = _mm_movemask_epi8(low);
        while (mask != 0) {
            int i = __builtin_ctz(static_cast<unsigned>(mask));
            if (IsSpecial(static_cast<unsigned char>(from[i]))) return from + i;
            mask &= mask - 1;
        }
        from += 16;
    }
#endif
    while (from < to && !IsSpecial(static_cast<unsigned char>(*from))) ++from;
    return from;
}

}  // namespace

std::size_t MemorySource::ReadSome(char* into, std::size_t capacity) {
    std::size_t n = std::min({capacity, chunk_, bytes_.size()});
    std::memcpy(into, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
}

LineReader::LineReader(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(std::max<std::size_t>(bufferSize, 1)) {}

bool LineReader::HasData() {
    for (;;) {
        if (ended_) return false;
        if (pos_ == end_) {
            pos_ = 0;
            end_ = source_.ReadSome(buffer_.data(), buffer_.size());
            if (end_ == 0) {
                ended_ = true;
                return false;
            }
        }
        const unsigned char b = static_cast<unsigned char>(buffer_[pos_]);
        if (b == kCtrlZ) {
            // Nothing after the first Ctrl-Z is ever data.
            ended_ = true;
            return false;
        }
        // NUL bytes count as absent everywhere, also between a CR and its LF
        // and at the very end, where they must not make an empty last line.
        if (b != kNul) return true;
        ++pos_;
    }
}

bool AtEndOfText(LineReader& reader) {
    return !reader.HasData();
}

void ReadTextLine(LineReader& reader, std::string& line) {
    line.clear();
    if (!reader.HasData())
        throw FatalError(FailureKind::InputPastEndOfFile, location::kReadPastEnd);
    while (reader.HasData()) {
        const char* base = reader.buffer_.data();
        const char* from = base + reader.pos_;
        const char* special = FindSpecial(from, base + reader.end_);
        line.append(from, static_cast<std::size_t>(special - from));
        reader.pos_ = static_cast<std::size_t>(special - base);
        if (reader.pos_ == reader.end_) continue;

        const unsigned char b = static_cast<unsigned char>(*special);
        if (b == kCtrlZ || b == kNul) continue;  // HasData ends the data or skips the NUL
        ++reader.pos_;
        // CR LF, a lone CR and a lone LF each end a line; CR LF counts once.
        if (b == kCr && reader.HasData() && reader.buffer_[reader.pos_] == '\n') ++reader.pos_;
        return;
    }
}

LineWriter::LineWriter(ByteSink& sink, std::size_t bufferSize)
    : sink_(sink), buffer_(std::max<std::size_t>(bufferSize, 2)) {}

LineWriter::~LineWriter() {
    try {
        Flush();
    } catch (...) {
        // Already ending through another failure; that one is reported.
    }
}

void LineWriter::Put(const char* bytes, std::size_t count) {
    if (count > buffer_.size() - used_) {
        Flush();
        if (count > buffer_.size()) {
            sink_.WriteAll(bytes, count);
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, bytes, count);
    used_ += count;
}

void LineWriter::Flush() {
    if (used_ == 0) return;
    // Cleared first, so a failing sink is never asked for the same bytes twice.
    std::size_t count = used_;
    used_ = 0;
    sink_.WriteAll(buffer_.data(), count);
}

void WriteTextLine(LineWriter& writer, std::string_view line) {
    writer.Put(line.data(), line.size());
    writer.Put("\r\n", 2);
}

}  // namespace amendo
