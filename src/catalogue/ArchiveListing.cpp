/*
 * Encodes archive members into a little-endian byte listing and decodes it back, and cleans member
 * paths. AppendArchiveMember writes the fields with putNumber in the same order
 * ParseArchiveListing reads them through TReader. TReader consumes its view front to back and
 * throws std::runtime_error when a field would run past the end. CleanMemberPath rebuilds a
 * '/'-separated path from its names.
 */
#include "catalogue/ArchiveListing.h"

#include <stdexcept>

namespace {

// Writes the lowest `bytes` bytes, least significant first. Higher bytes are dropped, so 0x0102
// written in 1 byte is 0x02.
void putNumber(std::uint64_t value, int bytes, std::string& out) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

class TReader {
  public:
    explicit TReader(std::string_view bytes) : bytes_(bytes) {}

    bool AtEnd() const { return bytes_.empty(); }

    std::uint64_t Number(int bytes) {
        need(static_cast<std::size_t>(bytes));
        std::uint64_t value = 0;
        // Reading from the last byte down rebuilds the little-endian value: the bytes 02 01 give
        // 0x0102.
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes_[i]);
        bytes_.remove_prefix(static_cast<std::size_t>(bytes));
        return value;
    }

    std::string Text() {
        const std::uint64_t length = Number(4);
        // The length is checked before the substr, so a length larger than what is left throws
        // instead of yielding a short text.
        need(length);
        std::string text(bytes_.substr(0, length));
        bytes_.remove_prefix(length);
        return text;
    }

  private:
    void need(std::uint64_t n) const {
        if (n > bytes_.size()) throw std::runtime_error("malformed archive listing");
    }

    std::string_view bytes_;
};

}  // namespace

void AppendArchiveMember(const TArchiveMember& member, std::string& listing) {
    putNumber(member.path.size(), 4, listing);
    listing += member.path;
    putNumber(member.size, 8, listing);
    putNumber(static_cast<std::uint64_t>(member.modified), 8, listing);
    putNumber(member.directory ? 1 : 0, 1, listing);
    putNumber(static_cast<std::uint64_t>(member.kind), 1, listing);
    putNumber(member.text.size(), 4, listing);
    listing += member.text;
}

std::vector<TArchiveMember> ParseArchiveListing(std::string_view listing) {
    std::vector<TArchiveMember> members;
    TReader in(listing);
    while (!in.AtEnd()) {
        TArchiveMember m;
        m.path = in.Text();
        m.size = in.Number(8);
        m.modified = static_cast<std::int64_t>(in.Number(8));
        // Only bit 0 is kept; other flag bits are ignored.
        m.directory = (in.Number(1) & 1) != 0;
        const std::uint64_t kind = in.Number(1);
        // Kind values above ETextKind::Html's are refused before the cast.
        if (kind > static_cast<std::uint64_t>(ETextKind::Html))
            throw std::runtime_error("malformed archive listing");
        m.kind = static_cast<ETextKind>(kind);
        m.text = in.Text();
        members.push_back(std::move(m));
    }
    return members;
}

std::string CleanMemberPath(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        const std::string_view name = path.substr(0, end);
        // When no '/' is left, npos marks the last name and the whole rest is consumed.
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        // ".." is dropped, not resolved, so "a//./b/../c" becomes "a/b/c".
        if (name.empty() || name == "." || name == "..") continue;
        if (!out.empty()) out += '/';
        out += name;
    }
    return out;
}
