/*
 * Checks requested catalogue names against the index directories present and builds the checkbox
 * fields for choosing among them. ChooseCatalogues splits the names into known and unknown, with
 * no duplicates, and UnknownCataloguesNotice joins the unknown ones into one line.
 * CatalogueChoiceFields builds the checkbox HTML once with nothing checked, and records the offset
 * where each directory's " checked" would go. withChecks then splices in the chosen ones. The last
 * fields built are published under a mutex and reused by later calls whose index root, listing
 * object and cache generation all match.
 */
#include "search/CatalogueChoice.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "query/IndexCache.h"
#include "query/IndexDirectories.h"
#include "search/PageText.h"

namespace {

// This is a linear search, so the cost grows with the number of chosen names times the number
// listed.
bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The IndexName of a catalogue; empty when its INDEX.IDX cannot be read.
// `*fromCache` becomes false when the name was not the cache's.
std::string indexNameOf(const std::string& indexRoot, const std::string& directory,
                        TIndexCache* cache, bool* fromCache) {
    // A cached entry answers without reading the disk and leaves *fromCache unchanged.
    if (cache != nullptr) {
        if (const auto cached = cache->Find(indexRoot, directory)) return cached->info.IndexName;
    }
    *fromCache = false;
    // A failed read gives an empty name, and the caller shows the directory name instead.
    try {
        TIndexInfo info;
        ReadIndexInfo(indexRoot + directory + "/" + kIndexInfoFileName, info);
        return info.IndexName;
    } catch (const std::exception&) {
        return {};
    }
}

constexpr std::string_view kChecked = " checked";

// The fields of one listing with nothing checked, and where the " checked" of
// each directory goes. With every name from an index cache, they hold while the
// cache keeps its listing and generation: a page for the same catalogues need
// not look up a thousand names again.
struct TChoiceFields {
    std::string root;
    // Kept fields are reused only when the cache hands back this same listing object, not merely
    // an equal list.
    std::shared_ptr<const std::vector<std::string>> listing;
    std::uint64_t generation = 0;
    std::string text;
    // checkAt[i] is the offset in text just after the value's closing quote for listing entry i,
    // in listing order.
    std::vector<std::size_t> checkAt;
};

// lastFields holds one set of fields shared by every thread. The mutex guards only the pointer,
// and published fields are const.
std::mutex lastFieldsMutex;
std::shared_ptr<const TChoiceFields> lastFields;

// Returns the shared fields only when root, listing pointer and generation all match. Otherwise it
// returns null and the caller rebuilds them.
std::shared_ptr<const TChoiceFields> keptFields(
    const std::string& indexRoot, const TIndexCache& cache,
    const std::shared_ptr<const std::vector<std::string>>& listing) {
    const std::uint64_t generation = cache.Generation();
    const std::lock_guard lock(lastFieldsMutex);
    if (lastFields && lastFields->listing == listing && lastFields->generation == generation &&
        lastFields->root == indexRoot)
        return lastFields;
    return nullptr;
}

std::string withChecks(const TChoiceFields& fields, const std::vector<std::string>& chosen) {
    // With nothing chosen, the unchecked text is returned as it is.
    if (chosen.empty()) return fields.text;
    std::string text;
    text.reserve(fields.text.size() + chosen.size() * kChecked.size());
    std::size_t from = 0;
    // Walks the offsets in increasing order. For each chosen directory it copies the text up to
    // that offset and then adds the attribute. Example: with offsets 50 and 120 and only the
    // second chosen, bytes [0, 120) are copied, then " checked", then the rest.
    for (std::size_t i = 0; i < fields.checkAt.size(); ++i) {
        if (!holds(chosen, (*fields.listing)[i])) continue;
        text.append(fields.text, from, fields.checkAt[i] - from);
        text += kChecked;
        from = fields.checkAt[i];
    }
    text.append(fields.text, from);
    return text;
}

}  // namespace

TCatalogueChoice ChooseCatalogues(const std::string& indexRoot,
                                  const std::vector<std::string>& names) {
    TCatalogueChoice choice;
    // With no names, both lists stay empty, which the header reads as every catalogue.
    if (names.empty()) return choice;
    const std::vector<std::string> present = ListIndexDirectories(indexRoot);
    for (const std::string& name : names) {
        // A name must be well formed as an index directory name and also be in the current
        // listing. If either check fails, it goes to unknown.
        const bool known = IsIndexDirectoryName(name) && holds(present, name);
        std::vector<std::string>& into = known ? choice.known : choice.unknown;
        // Repeated names are dropped, and each name keeps the place where it first appeared.
        if (!holds(into, name)) into.push_back(name);
    }
    return choice;
}

std::string UnknownCataloguesNotice(const std::vector<std::string>& unknown) {
    if (unknown.empty()) return {};
    std::string notice =
        unknown.size() == 1 ? "Unknown catalogue ignored: " : "Unknown catalogues ignored: ";
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        if (i > 0) notice += ", ";
        notice += unknown[i];
    }
    return notice;
}

std::string CatalogueChoiceFields(const std::string& indexRoot,
                                  const std::vector<std::string>& chosen, TIndexCache* cache) {
    // Changes since the search are seen here too.
    if (cache != nullptr) cache->BeginSearch(indexRoot);
    // The generation is taken before any name is read, so a cache change during the loop is caught
    // below.
    const std::uint64_t generation = cache != nullptr ? cache->Generation() : 0;
    const std::shared_ptr<const std::vector<std::string>> listing =
        IndexDirectoriesOf(indexRoot, cache);
    // With fewer than two catalogues there is nothing to choose, so no fields are produced at all.
    if (listing->size() < 2) return {};
    if (cache != nullptr) {
        if (const auto kept = keptFields(indexRoot, *cache, listing))
            return withChecks(*kept, chosen);
    }
    auto fields = std::make_shared<TChoiceFields>();
    fields->root = indexRoot;
    fields->listing = listing;
    fields->checkAt.reserve(listing->size());
    // This stays true only while every name comes from the cache. A single disk read rules out
    // keeping the fields.
    bool fromCache = cache != nullptr;
    for (const std::string& directory : *listing) {
        const std::string indexName = indexNameOf(indexRoot, directory, cache, &fromCache);
        std::string label = indexName.empty() ? directory : indexName;
        // Example: directory "cd1" with IndexName "Photos" gives "Photos (cd1)". An empty
        // IndexName, or one equal to the directory, gives just the directory name.
        if (!indexName.empty() && indexName != directory) label += " (" + directory + ")";
        fields->text += "<label><input type=\"checkbox\" name=\"catalogue\" value=\"";
        fields->text += HtmlEscape(directory);
        fields->text += '"';
        // This is the offset right after the value's closing quote, inside the input tag, where
        // withChecks inserts " checked".
        fields->checkAt.push_back(fields->text.size());
        fields->text += "> " + HtmlEscape(label) + "</label>\n";
    }
    // Kept only when nothing in the cache changed while the names were taken.
    if (fromCache && cache->Generation() == generation) {
        // fromCache can be true only when a cache was given, so cache is not null here.
        fields->generation = generation;
        const std::lock_guard lock(lastFieldsMutex);
        lastFields = fields;
    }
    return withChecks(*fields, chosen);
}
