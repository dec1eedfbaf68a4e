/*
 * BlockTableName puts Y in place of a path's last character, and gives Y alone for an empty path.
 * AbbreviateText leaves texts of up to 60 bytes unchanged and cuts longer ones to their first 29
 * bytes, three dots and their last 31.
 */
#include "indexfiles/AbbreviateText.h"
#include "indexfiles/IndexFileNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IndexFileNamesTest, BlockTableNameReplacesTheLastCharacterWithY) {
    EXPECT_EQ(BlockTableName("KW_FAN.IDX"), "KW_FAN.IDY");
    EXPECT_EQ(BlockTableName("DOC_FAN.IDX"), "DOC_FAN.IDY");
    EXPECT_EQ(BlockTableName("/cat/disk1/IDX_CON.IDX"), "/cat/disk1/IDX_CON.IDY");
    EXPECT_EQ(BlockTableName(""), "Y");
}

TEST(AbbreviateTextTest, KeepsHeadAndTailOfTextsLongerThanSixty) {
    const std::string sixty(60, 's');
    EXPECT_EQ(AbbreviateText(sixty), sixty);
    EXPECT_EQ(AbbreviateText(""), "");

    // 61 bytes: the one byte after the 29-byte head is dropped.
    const std::string head(29, 'h'), tail(31, 't');
    const std::string abbreviated = AbbreviateText(head + "x" + tail);
    EXPECT_EQ(abbreviated, head + "..." + tail);
    // 29 + 3 + 31 = 63 bytes, whatever the original length.
    EXPECT_EQ(abbreviated.size(), 63u);

    EXPECT_EQ(AbbreviateText(head + std::string(500, 'x') + tail), head + "..." + tail);
}

}  // namespace
