/*
 * Generates reproducible fake catalogues. One Zipf-weighted vocabulary is built from the seed and
 * shared. For each index, a TIndexGenerator seeded from the seed and the index number walks a
 * random directory tree. It hands every directory and file, with its keywords, date, size and
 * optional extract, to a TCatalogueWriter. All randomness comes from TRandom using integer or
 * exact double arithmetic, drawn in a fixed order, so the same seed and document count give the
 * same output. WriteSyntheticCatalogue copies RootDir from the generator into the TIndexInfo
 * before opening the writer, and calls Finish after Run.
 */
#include "catalogue/SyntheticCatalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexInfo.h"

namespace {

// splitmix64: tiny, fast and the same everywhere.
class TRandom {
  public:
    explicit TRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < bound (multiply-shift; the bias is far below what matters here).
    std::uint32_t Below(std::uint32_t bound) {
        // Takes the top 32 bits of the next value as a fraction of 2^32 and scales it by bound, so
        // the result lies in 0..bound-1. A bound of 0 gives 0. Example: top bits of 2^31 with a
        // bound of 10 give 5.
        return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
    }
    int Between(int low, int high) {
        // Inclusive at both ends; high must not be below low. Between(1995, 2025) has 31 outcomes.
        return low + static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1)));
    }
    // 0 <= result < 1, 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }

  private:
    std::uint64_t state_;
};

// Derives a separate seed per stream (an index number or a fixed tag). So index i draws the same
// values however many other indexes are generated.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t stream) {
    return TRandom(seed ^ (stream * 0xD1B54A32D192ED03ull)).Next();
}

// Pronounceable words of 2 to 4 syllables, unique, ranked by a Zipf law (s = 1):
// word k is drawn with a weight of 1 / (k + 1).
class TVocabulary {
  public:
    TVocabulary(std::uint64_t seed, std::uint32_t size) {
        static constexpr std::string_view kOnsets[] = {
            "b", "c", "d", "f",  "g",  "h",  "j",  "k",  "l",  "m",  "n",  "p",  "r",  "s",  "t",
            "v", "w", "z", "br", "ch", "cl", "dr", "fl", "gr", "kr", "pl", "sh", "st", "th", "tr"};
        static constexpr std::string_view kVowels[] = {"a", "e",  "i",  "o",  "u",  "a", "e",
                                                       "o", "ai", "ea", "ou", "io", "y"};
        static constexpr std::string_view kCodas[] = {"", "", "", "", "n", "r", "s", "l", "m", "x"};
        TRandom rng(Mix(seed, 0x766F6361ull));
        std::unordered_set<std::string> seen;
        seen.reserve(size * 2u);
        words_.reserve(size);
        // Draws until size distinct words exist. A candidate of 1 to 4 syllables is kept only when
        // it is 3 to 12 bytes long, and a repeat of an earlier word is discarded.
        while (words_.size() < size) {
            std::string word;
            const int syllables = rng.Between(1, 4);
            for (int s = 0; s < syllables; ++s) {
                // The first syllable gets an onset only 80 % of the time, so some words begin with
                // a vowel.
                if (s > 0 || rng.Chance(0.8)) word += kOnsets[rng.Below(std::size(kOnsets))];
                word += kVowels[rng.Below(std::size(kVowels))];
                if (rng.Chance(0.3)) word += kCodas[rng.Below(std::size(kCodas))];
            }
            if (word.size() < 3 || word.size() > 12) continue;
            if (seen.insert(word).second) words_.push_back(std::move(word));
        }
        cumulative_.reserve(size);
        double total = 0;
        // cumulative_[k] is the harmonic sum 1 + 1/2 + ... + 1/(k+1), the running total of the
        // Zipf weights.
        for (std::uint32_t k = 0; k < size; ++k) {
            total += 1.0 / (k + 1);
            cumulative_.push_back(total);
        }
    }

    const std::string& Draw(TRandom& rng) const {
        // Inverse-CDF sampling: a uniform target below the total picks the first rank whose
        // running sum exceeds it. With three words the sums are 1, 1.5 and 1.83, so a target of
        // 1.2 picks word 1. The min keeps the index inside words_ should the target reach the last
        // sum.
        const double target = rng.Unit() * cumulative_.back();
        const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), target);
        const auto k = std::min<std::size_t>(it - cumulative_.begin(), words_.size() - 1);
        return words_[k];
    }

  private:
    std::vector<std::string> words_;
    std::vector<double> cumulative_;
};

struct TExtension {
    std::string_view text;
    int weight;
};
constexpr TExtension kExtensions[] = {
    {"doc", 12}, {"txt", 10}, {"pdf", 9}, {"jpg", 12}, {"gif", 4}, {"bmp", 2},  {"htm", 6},
    {"html", 3}, {"xls", 5},  {"ppt", 2}, {"mp3", 6},  {"wav", 2}, {"avi", 2},  {"zip", 4},
    {"exe", 4},  {"dll", 4},  {"ini", 2}, {"cpp", 3},  {"h", 2},   {"pas", 2},  {"rtf", 2},
    {"log", 2},  {"bak", 1},  {"dat", 2}, {"csv", 2},  {"png", 3}, {"docx", 3}, {"xlsx", 2}};

std::string_view DrawExtension(TRandom& rng) {
    static const int total = [] {
        int sum = 0;
        for (const TExtension& e : kExtensions) sum += e.weight;
        return sum;
    }();
    // Weighted pick: weights are subtracted in table order until the remainder falls inside one.
    // For a pick of 15, doc takes 12 and leaves 3, which is below txt's 10, so txt is drawn. total
    // is summed once, on first use.
    int pick = static_cast<int>(rng.Below(static_cast<std::uint32_t>(total)));
    for (const TExtension& e : kExtensions) {
        if (pick < e.weight) return e.text;
        pick -= e.weight;
    }
    return kExtensions[0].text;
}

bool IsAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The keywords of a name: lower-cased alphanumeric runs of 3 to 15 bytes.
void AddNameKeywords(std::string_view name, std::vector<std::string>& out) {
    std::size_t i = 0;
    while (i < name.size()) {
        if (!IsAlnum(name[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < name.size() && IsAlnum(name[end])) ++end;
        // Runs outside 3..15 bytes are dropped. "report_kelano.doc" gives report, kelano and doc,
        // while an extension "h" or a suffix "_7" gives nothing.
        if (end - i >= 3 && end - i <= 15) {
            std::string word(name.substr(i, end - i));
            for (char& c : word)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out.push_back(std::move(word));
        }
        i = end;
    }
}

void Capitalise(std::string& word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 32);
}

std::string Capitalised(std::string word) {
    Capitalise(word);
    return word;
}

void MakeUpper(std::string& word) {
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

std::string Upper(std::string word) {
    MakeUpper(word);
    return word;
}

// Writes the documents of one index.
class TIndexGenerator {
  public:
    TIndexGenerator(const TVocabulary& vocabulary, std::uint64_t seed, std::uint32_t number)
        : vocabulary_(vocabulary), rng_(Mix(seed, number)) {
        // The drive letter is one of C to H.
        root_ = std::string(1, static_cast<char>('C' + rng_.Below(6))) + ":";
    }

    // The root of the scanned drive, such as "D:\".
    std::string RootDir() const { return root_ + '\\'; }

    void Run(TCatalogueWriter& writer, std::uint32_t documents, std::ostream* paths,
             TSyntheticTotals& totals) {
        // Level 0 holds the names used directly under the root.
        levels_.assign(1, TLevel{});
        // Leaving a directory does not count as a document, so exactly `documents` directories and
        // files are emitted. Depth 0 always opens a directory. Depth 1 opens one, or 30 % of the
        // time returns to the root, so files appear only 2 or more levels deep. Deeper, 10 % opens
        // a directory while under 8 levels, another 10 % (20 % at depth 8) goes up, and the rest
        // emits a file.
        for (std::uint32_t n = 0; n < documents;) {
            const std::size_t depth = levels_.size() - 1;  // directories open
            bool newDirectory = false;
            if (depth < 2) {
                if (depth == 1 && rng_.Chance(0.3)) {
                    Leave();
                    continue;
                }
                newDirectory = true;
            } else {
                const double r = rng_.Unit();
                if (depth < 8 && r < 0.1) {
                    newDirectory = true;
                } else if (r < 0.2) {
                    Leave();
                    continue;
                }
            }
            if (newDirectory) {
                EmitDirectory(writer, paths, totals);
            } else {
                EmitFile(writer, paths, totals);
            }
            ++n;
        }
    }

  private:
    struct TLevel {
        std::string path;                       // of this directory; the root's is "D:"
        std::unordered_set<std::string> names;  // of its entries, upper-cased
    };

    // Only reached at depth 1 or more, so the root level is never popped.
    void Leave() { levels_.pop_back(); }

    const std::string& Word() { return vocabulary_.Draw(rng_); }

    // A name not yet used in the current directory (compared as Windows does,
    // without regard to case).
    template <class TMake>
    std::string UniqueName(TMake make) {
        // Names are kept upper-cased in the level's set. After the first clash, up to four fresh
        // names are drawn. From then on each attempt inserts "_N" before the last dot: a
        // persistent clash on "Notes.txt" becomes "Notes_4.txt", then "Notes_4_5.txt".
        auto& names = levels_.back().names;
        std::string name = make();
        for (int attempt = 0; !names.insert(Upper(name)).second; ++attempt) {
            if (attempt < 4) {
                name = make();
            } else {
                const std::size_t dot = name.rfind('.');
                std::string suffix = "_";
                suffix += std::to_string(attempt);
                name.insert(dot == std::string::npos ? name.size() : dot, suffix);
            }
        }
        return name;
    }

    std::string DirectoryName() {
        std::string name = Word();
        Capitalise(name);
        // Directory names have no extension. 40 % get a second word joined by a blank or
        // underscore, and 15 % end in a year from 1995 to 2025.
        if (rng_.Chance(0.4)) {
            name += rng_.Chance(0.5) ? ' ' : '_';
            std::string second = Word();
            Capitalise(second);
            name += second;
        }
        if (rng_.Chance(0.15)) {
            name += ' ';
            name += std::to_string(rng_.Between(1995, 2025));
        }
        return name;
    }

    std::string FileName() {
        static constexpr std::string_view kSeparators[] = {"_", "-", " ", "", "_"};
        const int style = static_cast<int>(rng_.Below(10));  // 0 upper, 1-3 capitalised, else lower
        const std::string_view separator = kSeparators[rng_.Below(std::size(kSeparators))];
        std::string name;
        const int words = rng_.Between(1, 3);
        for (int w = 0; w < words; ++w) {
            if (w > 0) name += separator;
            std::string word = Word();
            if (style == 0) {
                MakeUpper(word);
            } else if (style <= 3 || separator.empty()) {
                Capitalise(word);
            }
            name += word;
        }
        if (rng_.Chance(0.3)) {
            name += '_';
            name +=
                std::to_string(rng_.Chance(0.5) ? rng_.Between(1995, 2025) : rng_.Between(1, 99));
        }
        std::string extension(DrawExtension(rng_));
        // The all-upper style upper-cases the extension too.
        if (style == 0) MakeUpper(extension);
        name += '.';
        name += extension;
        return name;
    }

    std::uint32_t DrawDate() {
        const int year = rng_.Between(1995, 2025);
        const int month = rng_.Between(1, 12);
        // DaysInMonth bounds the day for the drawn month and year. Seconds are even because DOS
        // times store them in two-second steps.
        const int day = rng_.Between(1, DaysInMonth(year, month));
        return PackDosDateTime(year, month, day, rng_.Between(0, 23), rng_.Between(0, 59),
                               rng_.Between(0, 29) * 2);
    }

    // 0 .. 2^31 - 2, log-uniform in steps of powers of two (integers only, so the
    // same on every platform).
    std::uint32_t DrawSize() {
        // The exponent e picks the range [2^e - 1, 2^(e+1) - 2], and the size is uniform inside
        // it. e = 0 gives size 0; e = 30 gives at most 2^31 - 2.
        const std::uint32_t low = 1u << rng_.Below(31);
        return low + rng_.Below(low) - 1u;
    }

    void EmitDirectory(TCatalogueWriter& writer, std::ostream* paths, TSyntheticTotals& totals) {
        const std::string name = UniqueName([this] { return DirectoryName(); });
        // Level 0 has an empty path, so a directory under the root is built on root_, such as
        // "D:".
        std::string path = levels_.back().path.empty() ? root_ : levels_.back().path;
        path += '\\';
        path += name;
        words_.clear();
        AddNameKeywords(name, words_);
        occurrences_.clear();
        for (const std::string& w : words_) occurrences_.push_back({w, RankDirectory});
        // Directories get no extract and size 0. A directory's document is written before any of
        // its content.
        Add(writer, paths, path, 'D', {});
        ++totals.directories;
        // Enters the new directory: the following entries go into it until Leave.
        levels_.push_back(TLevel{std::move(path), {}});
    }

    void EmitFile(TCatalogueWriter& writer, std::ostream* paths, TSyntheticTotals& totals) {
        const std::string name = UniqueName([this] { return FileName(); });
        std::string path = levels_.back().path;
        path += '\\';
        path += name;
        words_.clear();
        AddNameKeywords(name, words_);
        // Keywords before nameWords come from the name; any later ones are content words.
        const std::size_t nameWords = words_.size();
        extract_.clear();
        if (rng_.Chance(0.3)) {
            // 5 to 40 content words. Only the first 24 form the extract, which starts capitalised
            // and ends with a period.
            const int count = rng_.Between(5, 40);
            for (int i = 0; i < count; ++i) {
                const std::string& word = Word();
                words_.push_back(word);
                if (i < 24) {
                    extract_ += i == 0 ? Capitalised(word) : " " + word;
                }
            }
            extract_ += '.';
            ++totals.filesWithContent;
        }
        occurrences_.clear();
        for (std::size_t i = 0; i < words_.size(); ++i) {
            if (i < nameWords) {
                occurrences_.push_back({words_[i], RankFileName});
            } else {
                // Content ranks spread over 0..99 by position: with 10 words, position 3 gets 30.
                // Since position < count, the rank stays below 100.
                const std::size_t position = i - nameWords;
                const std::size_t count = words_.size() - nameWords;
                occurrences_.push_back(
                    {words_[i], static_cast<std::uint8_t>(position * 100 / count)});
            }
        }
        Add(writer, paths, path, 'F', extract_);
    }

    void Add(TCatalogueWriter& writer, std::ostream* paths, const std::string& path, char flag,
             std::string_view extract) {
        // The date is drawn before the size, and the size only for files. Changing the order or
        // number of draws changes every later document for the seed.
        const std::uint32_t date = DrawDate();
        const std::uint32_t size = flag == 'D' ? 0 : DrawSize();
        writer.AddDocument({path, date, size, flag, occurrences_, extract});
        if (paths != nullptr) {
            *paths << path << '\n';
            // Checked after each line, so a failing stream stops generation at once.
            if (!*paths) throw std::runtime_error("cannot write the path list");
        }
    }

    const TVocabulary& vocabulary_;
    TRandom rng_;
    std::string root_;
    std::vector<TLevel> levels_;
    // words_, occurrences_ and extract_ are scratch buffers, cleared and refilled for each
    // document.
    std::vector<std::string> words_;
    std::vector<TKeywordOccurrence> occurrences_;
    std::string extract_;
};

}  // namespace

std::string SyntheticIndexName(std::uint32_t number) {
    char name[24];
    // At least four digits, zero-padded: 12 gives "synth-0012". The buffer fits any 32-bit number.
    std::snprintf(name, sizeof name, "synth-%04u", static_cast<unsigned>(number));
    return name;
}

TSyntheticTotals WriteSyntheticCatalogue(const std::filesystem::path& root,
                                         const TSyntheticOptions& options, std::ostream* paths) {
    // Checked once up front, before any index directory is written.
    if (options.documents > kMaxCatalogueDocuments)
        throw ECatalogueLimit("an index holds at most " + std::to_string(kMaxCatalogueDocuments) +
                              " documents");
    static constexpr std::string_view kMediumTypes[] = {"Hard disk", "CD-ROM", "DVD", "Removable",
                                                        "Network"};
    // Built once and shared by all indexes; the generators only read it.
    const TVocabulary vocabulary(options.seed, kSyntheticVocabularySize);
    TSyntheticTotals totals;
    for (std::uint32_t i = 1; i <= options.indexes; ++i) {
        TIndexInfo info;
        info.IndexName = SyntheticIndexName(i);
        info.MediumLabel = "SYNTH" + std::to_string(i);
        info.MediumType = kMediumTypes[Mix(options.seed, i) % std::size(kMediumTypes)];
        info.Version = "synthetic";
        info.TotalFilesCount = static_cast<std::int32_t>(options.documents);
        // Fixed, so that one seed always gives the same bytes.
        info.CreateDate = *EncodeCreateDate({2025, 1, 1, 12, 0, 0}) + i;
        TIndexGenerator generator(vocabulary, options.seed, i);
        // The generator's constructor draws the drive letter. RootDir must be set in info before
        // the writer is built from it.
        info.RootDir = generator.RootDir();
        TCatalogueWriter writer(root / info.IndexName, info);
        generator.Run(writer, options.documents, paths, totals);
        writer.Finish();
        // Run counts directories and files with content itself. Documents are counted here, the
        // full count for each index.
        totals.documents += options.documents;
    }
    return totals;
}
