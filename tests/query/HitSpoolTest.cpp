// Hit lists that spill sorted runs to a temporary file give the lines a list
// held in memory gives: the same order, the first of equal hits, the same cut.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "indexfiles/DosDateTime.h"
#include "query/HitList.h"

namespace {

using Strings = std::vector<std::string>;

// Hits with many that compare equal: paths differing only in letter case, from
// two sources, added again later.
std::vector<TSearchHit> MixedHits(const THitSource* a, const THitSource* b, std::size_t count) {
    std::mt19937 random(7);
    std::vector<TSearchHit> hits;
    for (std::size_t i = 0; i < count; ++i) {
        TSearchHit hit;
        const auto n = random() % 40;
        hit.path = (random() % 2 ? "Dir/File" : "dir/file") + std::to_string(n) +
                   std::string(n % 3 * 20, 'x');
        hit.source = random() % 3 == 0 ? b : a;
        hit.rank = static_cast<std::uint8_t>(n % 4 == 0 ? kFileNameRank : n % 5);
        hit.size = static_cast<std::int32_t>(n);
        hit.document = static_cast<std::uint32_t>(n);
        hit.dosDateTime = PackDosDateTime(2001, 1, 1, 0, 0, 0);
        hit.flag = 'F';
        hits.push_back(hit);
    }
    return hits;
}

Strings LinesOf(THitList& list) {
    Strings lines;
    const std::size_t count =
        list.EachLine([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(count, lines.size());
    return lines;
}

// The lines of `hits` added to a list spilling above `memory` bytes, cut to `cut`.
Strings SpilledLines(const std::vector<TSearchHit>& hits, std::size_t memory,
                     std::optional<std::size_t> cut, bool* spilled = nullptr) {
    THitList list;
    list.SpillAbove(memory);
    const THitSource* a = list.AddSource({"one", "Disc", "CD", 0, "yyyy-mm-dd", "hh:nn:ss"});
    const THitSource* b = list.AddSource({"two", "Disc", "CD", 1, "yyyy-mm-dd", "hh:nn:ss"});
    for (TSearchHit hit : hits) {
        hit.source = hit.source->number == 0 ? a : b;
        list.Add(std::move(hit));
    }
    if (cut) list.CutTo(*cut);
    if (spilled != nullptr) *spilled = list.Spilled();
    return LinesOf(list);
}

class TEnvironment {
  public:
    TEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~TEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(HitSpool, SpilledListsReadAsListsHeldInMemory) {
    const THitSource one{"one", "Disc", "CD", 0, "", ""};
    const THitSource two{"two", "Disc", "CD", 1, "", ""};
    const std::vector<TSearchHit> hits = MixedHits(&one, &two, 600);
    const Strings held = SpilledLines(hits, 0, std::nullopt);
    ASSERT_LT(held.size(), hits.size());  // equal hits were left out

    // 1 byte: a run per hit, over a hundred runs merged in groups first.
    for (const std::size_t memory : {std::size_t{1}, std::size_t{1500}, std::size_t{6000}}) {
        for (const std::optional<std::size_t> cut :
             {std::optional<std::size_t>(), std::optional<std::size_t>(0),
              std::optional<std::size_t>(17), std::optional<std::size_t>(held.size())}) {
            bool spilled = false;
            const Strings lines = SpilledLines(hits, memory, cut, &spilled);
            EXPECT_TRUE(spilled);
            const Strings expected(
                held.begin(), held.begin() + static_cast<std::ptrdiff_t>(
                                                 cut ? std::min(*cut, held.size()) : held.size()));
            EXPECT_EQ(lines, expected) << memory << " bytes, cut " << cut.value_or(-1);
        }
    }
}

TEST(HitSpool, WithoutRoomForTheFileTheHitsStayInMemory) {
    const THitSource one{"one", "Disc", "CD", 0, "", ""};
    const THitSource two{"two", "Disc", "CD", 1, "", ""};
    const std::vector<TSearchHit> hits = MixedHits(&one, &two, 300);
    const Strings held = SpilledLines(hits, 0, std::nullopt);
    {
        const TEnvironment tmp("TMPDIR", "/nonexistent-directory");
        bool spilled = true;
        EXPECT_EQ(SpilledLines(hits, 1, std::nullopt, &spilled), held);
        EXPECT_FALSE(spilled);
    }
    // A file that fills up after a few runs: later runs, the groups' merged runs
    // and the last run cannot be written; nothing may be lost.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    for (const rlim_t size : {rlim_t{1}, rlim_t{2000}, rlim_t{20000}}) {
        rlimit small = old;
        small.rlim_cur = size;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Strings lines = SpilledLines(hits, 1, std::nullopt);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(lines, held) << size << " bytes of file";
    }
    std::signal(SIGXFSZ, oldHandler);
}
