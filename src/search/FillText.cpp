/*
 * Keeps a mark string beside the page text, one byte per text byte, and every edit changes both
 * together, so Find can refuse any match that touches an inserted byte. Replacing builds a new
 * text from the pieces between matches and then moves it in.
 */
#include "search/FillText.h"

#include <algorithm>

namespace {

constexpr char kOwn = 1;
constexpr char kInserted = 0;

}  // namespace

TFillText::TFillText(std::string templateText)
    : text_(std::move(templateText)), own_(text_.size(), kOwn) {}

TFillText TFillText::Inserted(std::string_view text) {
    TFillText inserted;
    inserted.text_.assign(text);
    inserted.own_.assign(text.size(), kInserted);
    return inserted;
}

std::size_t TFillText::Find(std::string_view word, std::size_t from) const {
    if (word.empty()) return std::string::npos;
    for (std::size_t at = text_.find(word, from); at != std::string::npos;
         at = text_.find(word, at + 1)) {
        // An inserted byte inside the match: the next match may start after it.
        const std::size_t inserted = own_.find(kInserted, at);
        // A match free of inserted bytes is returned. Otherwise the next search starts one past
        // the first inserted byte inside it. In "xaby" with byte 2 inserted, "ab" at 1 is refused,
        // and the search goes on from 3.
        if (inserted == std::string::npos || inserted >= at + word.size()) return at;
        at = inserted;
    }
    return std::string::npos;
}

void TFillText::appendRange(const TFillText& from, std::size_t at, std::size_t count) {
    text_.append(from.text_, at, count);
    own_.append(from.own_, at, count);
}

template <typename AppendWith>
std::size_t TFillText::replaceWith(std::string_view word, std::size_t insertedSize,
                                   AppendWith appendWith) {
    std::size_t at = Find(word);
    // No match leaves the text untouched and returns 0.
    if (at == std::string::npos) return 0;
    TFillText out;
    // Room for one insertion: a page grows by a large one (a listing of every
    // catalogue) without copying itself again.
    const std::size_t room = text_.size() - word.size() + insertedSize;
    out.text_.reserve(room);
    out.own_.reserve(room);
    std::size_t from = 0;
    std::size_t count = 0;
    while (at != std::string::npos) {
        out.appendRange(*this, from, at - from);
        appendWith(out);
        from = at + word.size();
        ++count;
        // The search runs on the old text after the replaced occurrence, so each occurrence is
        // replaced once and nothing just inserted is searched.
        at = Find(word, from);
    }
    out.appendRange(*this, from, std::string::npos);
    *this = std::move(out);
    return count;
}

std::size_t TFillText::ReplaceEvery(std::string_view word, std::string_view inserted) {
    return replaceWith(word, inserted.size(), [inserted](TFillText& out) {
        out.text_.append(inserted);
        out.own_.append(inserted.size(), kInserted);
    });
}

std::size_t TFillText::ReplaceEveryMarked(std::string_view word, const TFillText& with) {
    // Own bytes of `with` keep their mark, so a later Find may still match template words inside
    // them.
    return replaceWith(word, with.Size(), [&with](TFillText& out) { out.Append(with); });
}

void TFillText::Insert(std::size_t at, std::string_view inserted) {
    // A position past the end inserts at the end.
    at = std::min(at, text_.size());
    text_.insert(at, inserted);
    own_.insert(at, inserted.size(), kInserted);
}

void TFillText::Erase(std::size_t at, std::size_t count) {
    // Erasing from past the end does nothing, and a count past the end stops at the end.
    if (at >= text_.size()) return;
    text_.erase(at, count);
    own_.erase(at, count);
}

TFillText TFillText::Slice(std::size_t at, std::size_t count) const {
    TFillText slice;
    if (at < text_.size()) slice.appendRange(*this, at, count);
    return slice;
}

void TFillText::Append(const TFillText& more) {
    appendRange(more, 0, std::string::npos);
}
