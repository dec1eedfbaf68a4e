#pragma once
// The text of an XML document (the parts of office files and e-books): character
// data with entities decoded, tags, comments and processing instructions left
// out. Runs split across tags join up ("<w:t>Gar</w:t><w:t>den</w:t>" is one
// word); paragraph-like elements (p, h1, li, td, si, line-break, ...: the local
// name counts) end a line and tabs and ODF's text:s give a blank. The content of
// script, style and of Word's field codes and deleted text is left out. Not a
// validating parser: damaged markup gives what text it holds.

#include <cstddef>
#include <string>
#include <string_view>

// Appends the text of `xml` to `out` until `out` holds `maxBytes` bytes.
void AppendXmlText(std::string_view xml, std::string& out, std::size_t maxBytes);
