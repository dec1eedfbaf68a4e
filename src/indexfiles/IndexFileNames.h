#pragma once
// Names of the files of one index directory. Every index file X.IDX has its block
// table in X.IDY. The names are character arrays, so that `dir + kKeywordListFileName`
// works with a std::string directory.

#include <string>
#include <string_view>

inline constexpr char kIndexInfoFileName[] = "INDEX.IDX";       // index info (text)
inline constexpr char kKeywordListFileName[] = "KW_FAN.IDX";    // keyword list
inline constexpr char kDocumentListFileName[] = "DOC_FAN.IDX";  // document list
inline constexpr char kFanIndexFileName[] = "IDX_FAN.IDX";      // fan index
inline constexpr char kContentFileName[] = "IDX_CON.IDX";       // content extracts

// The name without its last character, followed by 'Y' ("KW_FAN.IDX" ->
// "KW_FAN.IDY"); "Y" for an empty name.
std::string BlockTableName(std::string_view fileName);
