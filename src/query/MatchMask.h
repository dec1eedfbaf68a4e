#pragma once
// Wildcard masks as used by extension conditions. Mask bytes:
//   *  any run of bytes, the empty one included
//   ?  any byte          #  a digit             @  an ASCII letter
//   $  a letter or digit ~  any byte that is not a space, digit or letter
// Every other byte matches itself (or, when folding, its other ASCII case).
// The mask only has to match a prefix of the text: once the mask is used up the
// answer is true, so ".TX" matches ".TXT|".

#include <string_view>

// False when the text or the mask is empty.
bool MatchMask(std::string_view text, std::string_view mask, bool foldCase);
