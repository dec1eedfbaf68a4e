#pragma once
// The search form of a request: the query split into '&'-separated fields, each
// field recognised by the field name it contains, and values form-decoded.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/RequestRoute.h"
#include "search/HitOrder.h"

// The form fields, named as on the wire.
struct TSearchForm {
    std::string querytext;
    std::string extension;
    bool casesensitive = false;
    bool searchdir = false;
    bool searchfilename = false;
    bool searchfilecontent = false;
    std::int32_t startitem = 0;
    // Fields of our own (ParseChoiceFields).
    std::vector<std::string> catalogue;  // index directory names, each once, as given
    THitSort sort = THitSort::Relevance;
    std::int32_t count = 0;  // rows asked for; 0 when absent or not a positive number
};

// Names of `catalogue` kept from one request; the rest are dropped unread.
inline constexpr std::size_t kMaxChosenCatalogues = 64;

inline constexpr std::size_t kSearchFormFields = 20;

// Fields 1 to 20 of `query` + "&": field k runs from after the (k-1)-th '&' to the
// k-th; fields past the last '&' are empty. When `query` begins with '&', the
// second field keeps that '&' in front.
std::array<std::string_view, kSearchFormFields> SplitFormFields(std::string_view query);

// The part of a field after its first '=', or all of it when it has none.
std::string_view FormFieldValue(std::string_view field);

// '+' becomes a blank and '%' with two hexadecimal digits (either case) the byte
// they spell; a '%' without two such digits stays as it is.
std::string DecodeFormValue(std::string_view value);

// A signed 32-bit decimal integer after leading blanks, or hexadecimal after '$'
// (a sign may come first); 0 when the text is not wholly such a number or does
// not fit.
std::int32_t FormInteger(std::string_view text);

// Reads the form out of a search query (the GET path or the POST body). Each
// field goes through the name tests in order, each hit replacing the text under
// test by its value, so later tests of the same field see that value. A POST
// search always starts at item 0. A query naming none of searchdir,
// searchfilename and searchfilecontent looks in all three.
// The fields of our own are then read by ParseChoiceFields.
TSearchForm ParseSearchForm(std::string_view query, bool isPost);
// The form of a search route (Search or SearchApi): a POSTed page search is read
// as a POST; a JSON search never is.
TSearchForm ParseSearchForm(const TRoute& route);

// Reads catalogue, sort and count into `form` from every '&'-separated field of
// `query` (not only the first 20) whose name, the text before its '=' after any
// '?', is exactly one of them. catalogue repeats: empty names and names already
// given are skipped, and at most kMaxChosenCatalogues are kept. For sort and
// count the last field counts.
void ParseChoiceFields(std::string_view query, TSearchForm& form);
