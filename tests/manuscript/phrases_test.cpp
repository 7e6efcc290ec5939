// The PhraseTable: its size and the lengths of its groups, on which the
// shortest encoding and the drawing of phrases rely.
#include <gtest/gtest.h>

#include "manuscript/phrases.h"

namespace quire {
namespace {

// The groups have to tile the code range without a gap, so this walks them in code order and
// carries the next expected code from one group to the following one.
TEST(PhraseTable, GroupLengths) {
    struct Group {
        int first, last;
        size_t length;
    };
    // Both ends are inclusive. The groups hold 5, 19, 24, 38 and 42 codes, which add up to the 128
    // entries checked below.
    const Group groups[] = {{0x7F, 0x83, 6}, {0x84, 0x96, 5}, {0x97, 0xAE, 4}, {0xAF, 0xD4, 3}, {0xD5, 0xFE, 2}};
    ASSERT_EQ(PhraseTable.size(), 128u);
    int next = FirstPhraseCode;
    for (const Group& group : groups) {
        // A group that started later would leave codes of unchecked length, and one that started
        // earlier would overlap its neighbour.
        EXPECT_EQ(group.first, next);
        for (int c = group.first; c <= group.last; ++c)
            EXPECT_EQ(Phrase(static_cast<uint8_t>(c)).size(), group.length)
                << std::hex << "code " << c << " \"" << Phrase(static_cast<uint8_t>(c)) << "\"";
        next = group.last + 1;
    }
    EXPECT_EQ(next, LastPhraseCode + 1);
}

TEST(PhraseTable, EntriesAtTheEdgesOfTheGroups) {
    // Besides the first and last code of each group, this pins the phrases made of spaces alone:
    // four at 99h, three at B1h and two at EDh.
    const std::pair<uint8_t, const char*> entries[] = {
        {0x7F, " will "}, {0x83, ", and "}, {0x84, " the "}, {0x8A, ".  Th"}, {0x96, "they "}, {0x97, " the"},
        {0x99, "    "},   {0xAE, " but"},   {0xAF, ".  "},    {0xB1, "   "},   {0xD4, "se "},   {0xD5, "s "},
        {0xED, "  "},     {0xEE, ", "},     {0xFE, "us"}};
    for (const auto& [code, phrase] : entries) EXPECT_EQ(Phrase(code), phrase) << std::hex << int(code);
    EXPECT_FALSE(IsPhraseCode(0xFF));
    EXPECT_FALSE(IsPhraseCode(0x7E));
}

}  // namespace
}  // namespace quire
