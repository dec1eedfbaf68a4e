// The text of XML parts of office documents and e-books.

#include <gtest/gtest.h>

#include <string>

#include "catalogue/XmlText.h"

namespace {

std::string textOf(std::string_view xml, std::size_t maxBytes = 1000) {
    std::string out;
    AppendXmlText(xml, out, maxBytes);
    return out;
}

}  // namespace

TEST(XmlText, TextOfMarkup) {
    const struct {
        std::string xml;
        std::string text;
    } cases[] = {
        // Runs join; paragraphs end lines; a blank before a line end gives way.
        {"<w:p><w:r><w:t>Gar</w:t></w:r><w:r><w:t>den </w:t></w:r></w:p><w:p>Shed</w:p>",
         "Garden\nShed\n"},
        {"<text:p>one<text:s/>two<text:tab/>three<text:line-break/>four</text:p>",
         "one two three\nfour\n"},
        {"<sst><si><t>Alpha</t></si><si><t>Beta</t></si></sst>", "Alpha\nBeta\n"},
        {"<P>Upper</P><Td>cell</Td>", "Upper\ncell\n"},
        // Entities, character references, and what only looks like them.
        {"a &amp; b &lt;c&gt; &quot;&apos; &#233;&#xE9;&#XE9; x&#160;y&nbsp;z",
         "a & b <c> \"' \xC3\xA9\xC3\xA9\xC3\xA9 x y z"},
        {"&bogus; & &#; &#x; &#12a; &#x110000; &#1; &#128512; &amp",
         "&bogus; & &#; &#x; &#12a; &#x110000;   \xF0\x9F\x98\x80 &amp"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        // Declarations, comments, processing instructions, CDATA.
        {"<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"v>\">]><x><!-- a <p> note -->"
         "<![CDATA[<raw> & ]]>text</x>",
         "<raw> & text"},
        {"<a title=\"x>y\" alt='p>q'>kept</a>", "kept"},
        // Content that is not document text.
        {"<w:r><w:instrText>HYPERLINK x</w:instrText></w:r><w:t>link</w:t>"
         "<w:delText>gone</w:delText>",
         "link"},
        {"<script>if (a < b) x();</script><style>p > q {}</style>shown", "shown"},
        {"<script/>after", "after"},
        // Damaged markup: what text there is, nothing beyond the input.
        {"<p>unclosed <b", "unclosed "},
        {"text <!-- never closed", "text "},
        {"<![CDATA[open", "open"},
        {"<script>never closed", ""},
        {"<", ""},
        {"&", "&"},
        {"<!DOCTYPE [[[", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(c.xml), c.text) << c.xml;
}

TEST(XmlText, StopsAtTheLimitAndAppends) {
    EXPECT_EQ(textOf("<p>abcdef</p>", 3), "abc");
    EXPECT_EQ(textOf("<![CDATA[abcdef]]>", 4), "abcd");
    EXPECT_EQ(textOf("&amp;&amp;&amp;", 2), "&&");
    std::string out = "before ";
    AppendXmlText("<p>after</p>", out, 100);
    EXPECT_EQ(out, "before\nafter\n");
}
