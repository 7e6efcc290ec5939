// What the manuscript tests share: manuscripts from encoded lines with the
// header switches they need, rows padded to 80 columns, and a guard row that
// shows any write spilling past column 80.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "manuscript/encode.h"
#include "screen/video.h"
#include "tests/support/support.h"

namespace quire::test {

// A text line encoded as the binder does, with phrases on or off.
inline std::string Encoded(std::string_view text, bool phrases = true) {
    std::string encoded, error;
    EXPECT_TRUE(encode::EncodeTextLine(text, phrases, encoded, error)) << error;
    return encoded;
}

// Content of already encoded lines.
inline encode::ManuscriptContent Content(std::vector<std::string> lines, bool phrases = true, uint8_t margin = 0) {
    encode::ManuscriptContent content;
    content.lines = std::move(lines);
    content.phraseCompression = phrases;
    content.leftMargin = margin;
    return content;
}

// Makes the content current on a fresh 25-row colour screen.
inline void Load(const encode::ManuscriptContent& content) { FreshStart(BuildAreas(content)); }

// Text padded with spaces to 80 columns.
inline std::string Row(std::string text) {
    text.resize(ScreenColumns, ' ');
    return text;
}

// Fills a row with '#' so that a write spilling into it shows.
inline void FillGuardRow(int row) { WriteAt(1, row, 0x55, std::string(ScreenColumns, '#')); }

// True when the guard row is untouched.
inline bool GuardRowIntact(int row) { return RowText(row) == std::string(ScreenColumns, '#'); }

}  // namespace quire::test
