// Printing: the questions and their keys, the page-length rule, and the exact
// bytes of jobs on both printer types from a table of small manuscripts, sent
// to a file named by PRINTER; a printer that is not ready or fails a write.
#include "output/print.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/encode.h"
#include "output/output_scope.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/output/output_fixture.h"
#include "viewer/display.h"
#include "viewer/status_bar.h"

namespace quire::test {
namespace {

using namespace std::string_literals;

// Runs the print command on scripted keys and compares the bytes that reach the file named by
// PRINTER, or the screen, with literal expectations. A test starts a manuscript, queues its keys
// with Script or AddKeys and calls Finishes, which is true when the command returns and false when
// it still waits for a key once the queue is empty. Stopping short of an answer is therefore how a
// test looks at a question. Expected jobs are put together from the length command, Header and
// LineEnds, so a page can be checked by adding up its line ends.
class PrintTest : public OutputTest {};

// k line ends.
std::string LineEnds(int k) {
    std::string ends;
    for (int i = 0; i < k; ++i) ends += "\r\n";
    return ends;
}

// The page header of page n: the number right-aligned in 73 columns, a full
// stop, and five empty lines.
std::string Header(int n) {
    // For page 1 this gives 72 spaces, the digit and the full stop. The first of the six line ends
    // closes that row and the other five are the empty lines, so a header takes 6 lines of the
    // page length.
    const std::string number = std::to_string(n);
    return std::string(73 - number.size(), ' ') + number + "." + LineEnds(6);
}

// The length goes out as one raw byte, so 13 is the byte 0Dh and 199 is C7h. The s suffix makes
// the left side a std::string; a plain literal plus a char would move a pointer instead of
// appending.
std::string DotMatrixLength(int length) { return "\033C"s + static_cast<char>(length); }
// Here the length is sent as decimal digits, so 13 goes out as the two characters 1 and 3 before
// the P.
std::string LaserLength(int length) { return "\x1B&l" + std::to_string(length) + "P"; }

// The answers of one job: type, scope, page length (typed, then Enter), pause
// and line drawing; each a string of plain keys.
struct Answers {
    // The defaults accept what each question offers, except for the scope, where w takes the whole
    // manuscript. Because lineDrawing is queued last, it also carries the answers to later
    // continue questions: "\ryN" keeps the line drawing default, then says Yes at the first break
    // and No at the second.
    std::string type = "\r", scope = "w", length = "\r", pause = "\r", lineDrawing = "\r";
};
void Script(const Answers& a) {
    headless::AddKeys(a.type);
    headless::AddKeys(a.scope);
    headless::AddKeys(a.length);
    // A typed length needs an Enter to end it. The default answer is that Enter already, and a
    // second one would answer the pause question.
    if (a.length != "\r") headless::AddKeys("\r");
    headless::AddKeys(a.pause);
    headless::AddKeys(a.lineDrawing);
}

// A manuscript of text lines, with screen-image lines put in by index.
struct Lines {
    std::vector<std::string> text;
    // Each pair is a zero-based index into text and the encoded line that replaces the one there,
    // so text must hold a placeholder at that index. Section lines, in contrast, count from 1.
    std::vector<std::pair<size_t, std::string>> images = {};
    std::vector<uint16_t> sections = {};
    uint8_t margin = 0;
};
encode::ManuscriptContent Content(const Lines& lines) {
    encode::ManuscriptContent content = TextManuscript(lines.text);
    // The encoded bytes replace the placeholder only after TextManuscript has built the lines, so
    // the number of lines and the section numbers stay as they were.
    for (const auto& [index, encoded] : lines.images) content.lines[index] = encoded;
    content.sectionLines = lines.sections;
    content.leftMargin = lines.margin;
    content.outputPermission = 1;
    return content;
}

std::string Repeated(const std::string& piece, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += piece;
    return all;
}

TEST_F(PrintTest, JobsSendExactlyTheseBytes) {
    // The order matters to the expected result: two horizontal strokes become "--", two vertical
    // ones "||", and the remaining 14 corners and junctions become plus signs.
    const std::string allDrawing = "\xC4\xCD\xB3\xBA\xDA\xBF\xC0\xD9\xC9\xBB\xC8\xBC\xC3\xB4\xCC\xB9\xC5\xCE";
    // These six bytes must come through unchanged even with the alternative characters on.
    const std::string untouchedDrawing = "\xC1\xC2\xCA\xCB\xB5\xD8";
    // The runs spell "-C-pp", which begins like the mark of a screen-only line. The picture is
    // still printed, so its decoded text must not be taken for that mark.
    const std::string picture = encode::EncodeScreenImageLine(
        ScreenImageForm::Esc,
        std::vector<encode::ImageRun>{{7, '-', 1}, {7, 'C', 1}, {7, '-', 1}, {7, 'p', 2}});
    struct Case {
        const char* name;
        Lines lines;
        Answers answers;
        std::string bytes;
    };
    // A page of length n has 6 header lines, n - 12 text lines and 6 at the foot. Length 13 thus
    // holds one line, and 199 holds 187. The last page is filled up to its length: with two text
    // lines and length 66 the fill is 66 - 6 - 2 = 58 line ends. Octal escapes take at most three
    // digits, so "\0334" is Esc followed by the character 4. The s suffix on the dot matrix
    // highlights keeps the zero byte, where a plain literal would end.
    const std::vector<Case> cases = {
        {"dot matrix, 66 lines",
         {{"ab", "cd"}},
         {},
         DotMatrixLength(66) + Header(1) + "ab\r\ncd\r\n" + LineEnds(58)},
        {"laser, 66 lines",
         {{"ab", "cd"}},
         {.type = "h"},
         LaserLength(66) + Header(1) + "ab\r\ncd\r\n" + LineEnds(58)},
        {"highlights, dot matrix",
         {{"\006b\005 \020i\021 \003u\004"}},
         {.type = "E"},
         DotMatrixLength(66) + Header(1) + "\033Eb\033F \0334i\0335 \033-\001u\033-\000\r\n"s + LineEnds(59)},
        {"highlights, laser",
         {{"\006b\005 \020i\021 \003u\004"}},
         {.type = "H"},
         LaserLength(66) + Header(1) + "\x1B(s5Bb\x1B(s0B \x1B(s1Si\x1B(s0S \x1B&dDu\x1B&d@\r\n" +
             LineEnds(59)},
        {"page length 13 on the dot matrix printer: a line a page",
         {{"a", "b", "c"}},
         {.length = "13"},
         DotMatrixLength(13) + Header(1) + "a\r\n\f" + Header(2) + "b\r\n\f" + Header(3) + "c\r\n" +
             LineEnds(6)},
        {"page length 13 on the laser printer: six line ends close a page",
         {{"a", "b"}},
         {.type = "h", .length = "13"},
         LaserLength(13) + Header(1) + "a\r\n" + LineEnds(6) + Header(2) + "b\r\n" + LineEnds(6)},
        {"page length 199 holds 187 lines",
         {std::vector<std::string>(188, "x")},
         {.length = "199"},
         DotMatrixLength(199) + Header(1) + Repeated("x\r\n", 187) + "\f" + Header(2) + "x\r\n" +
             LineEnds(192)},
        {"a form feed ejects and the rest of the line opens the next page",
         {{"ab\014cd", "ef"}},
         {},
         DotMatrixLength(66) + Header(1) + "ab\f" + Header(2) + "cd\r\nef\r\n" + LineEnds(58)},
        {"a form feed on the first line of a page ejects a page of only its header",
         {{"\014a"}},
         {},
         DotMatrixLength(66) + Header(1) + "\f" + Header(2) + "a\r\n" + LineEnds(59)},
        {"~ on the first line of a page does nothing, later it ejects",
         {{"a~b", "c~d"}},
         {.type = "h"},
         LaserLength(66) + Header(1) + "ab\r\nc\f" + Header(2) + "d\r\n" + LineEnds(59)},
        {"~ on the line before the first section does nothing",
         {{"x", "y~z", "w"}, {}, {3}},
         {},
         DotMatrixLength(66) + Header(1) + "x\r\nyz\r\nw\r\n" + LineEnds(57)},
        {"screen-only lines are never printed, a screen picture is, margins before text lines",
         {{"-C-hidden", "-", "seen"}, {{1, picture}}, {}, 2},
         {},
         DotMatrixLength(66) + Header(1) + "  -C-pp\r\n  seen\r\n" + LineEnds(58)},
        {"alternative line drawing on",
         {{allDrawing + untouchedDrawing}},
         {.lineDrawing = "y"},
         DotMatrixLength(66) + Header(1) + "--||" + std::string(14, '+') + untouchedDrawing + "\r\n" +
             LineEnds(59)},
        {"alternative line drawing off",
         {{allDrawing + untouchedDrawing}},
         {.lineDrawing = "n"},
         DotMatrixLength(66) + Header(1) + allDrawing + untouchedDrawing + "\r\n" + LineEnds(59)},
        {"No to continue ends the job at the break",
         {{"a", "b", "c"}},
         {.length = "13", .pause = "y", .lineDrawing = "\rn"},
         DotMatrixLength(13) + Header(1) + "a\r\n\f"},
        {"Yes, then No",
         {{"a", "b", "c"}},
         {.length = "13", .pause = "Y", .lineDrawing = "\ryN"},
         DotMatrixLength(13) + Header(1) + "a\r\n\f" + Header(2) + "b\r\n\f"},
        {"Enter keeps Yes",
         {{"a", "b"}},
         {.type = "h", .length = "13", .pause = "y", .lineDrawing = "\r\r"},
         LaserLength(13) + Header(1) + "a\r\n" + LineEnds(6) + Header(2) + "b\r\n" + LineEnds(6)},
        {"a section ending in ~ printed alone is one sheet: the last byte makes no eject",
         {{"a", "b", "~", "c"}, {}, {1, 4}},
         {.scope = "s"},
         DotMatrixLength(66) + Header(1) + "a\r\nb\r\n\r\n" + LineEnds(57)},
        {"the same section printed whole keeps its eject, as more follows",
         {{"a", "b", "~", "c"}, {}, {1, 4}},
         {},
         DotMatrixLength(66) + Header(1) + "a\r\nb\r\n\f" + Header(2) + "\r\nc\r\n" + LineEnds(58)},
        {"a section ending in a form feed printed alone is one sheet",
         {{"a", "b\014", "c"}, {}, {1, 3}},
         {.scope = "s"},
         DotMatrixLength(66) + Header(1) + "a\r\nb\r\n" + LineEnds(58)},
        {"printed whole, its form feed ejects",
         {{"a", "b\014", "c"}, {}, {1, 3}},
         {},
         DotMatrixLength(66) + Header(1) + "a\r\nb\f" + Header(2) + "\r\nc\r\n" + LineEnds(58)},
        {"No at a form feed ends the job there",
         {{"a", "b\014c"}},
         {.pause = "y", .lineDrawing = "\rn"},
         DotMatrixLength(66) + Header(1) + "a\r\nb\f"},
    };
    for (const Case& c : cases) {
        Start(Content(c.lines));
        // Jobs append to the printer file, so it is emptied before each case; otherwise the bytes
        // of the case before would come first.
        PutFile(printerFile_, "");
        Script(c.answers);
        // ASSERT stops the table here, because a command still waiting for a key would make the
        // checks below meaningless.
        ASSERT_TRUE(Finishes(PrintManuscript)) << c.name;
        EXPECT_EQ(FileBytes(printerFile_), c.bytes) << c.name;
        // A leftover key means that a question was not asked, even if the bytes happen to match.
        EXPECT_EQ(headless::PendingKeys(), 0) << c.name;
        EXPECT_EQ(headless::Bells(), 0) << c.name;
        EXPECT_EQ(AttributeAt(1, 25), Colours.StatusColour) << c.name << ": the key hints are back";
    }
}

TEST_F(PrintTest, AnEmptyRangeSendsTheLengthCommandAHeaderAndTheFill) {
    // Section 2 put before section 1, as a manuscript the binder would refuse
    // could hold it: the lead-in's range is then 5 to 2.
    std::vector<uint8_t> areas = BuildAreas(Content({{"a", "b", "c", "d", "e", "f"}, {}, {5, 6}}));
    areas[offset::SectionTable + 2] = 3;
    // The areas were changed after they were built, so they are handed over directly rather than
    // through Start, which takes the content.
    FreshStart(areas);
    StartUp();
    Script({.scope = "s"});
    ASSERT_TRUE(Finishes(PrintManuscript));
    EXPECT_EQ(Range.RangeFirst, 5);
    EXPECT_EQ(Range.RangeLast, 2);
    // The fill of 60 plus the header's 6 makes 66, so no text line was counted for the reversed
    // range.
    EXPECT_EQ(FileBytes(printerFile_), DotMatrixLength(66) + Header(1) + LineEnds(60));
}

TEST_F(PrintTest, APathPrinterIsAppendedTo) {
    Start(Content({{"new"}}));
    PutFile(printerFile_, "earlier job\f");
    Script({});
    ASSERT_TRUE(Finishes(PrintManuscript));
    EXPECT_EQ(FileBytes(printerFile_),
              "earlier job\f" + DotMatrixLength(66) + Header(1) + "new\r\n" + LineEnds(59));
}

TEST_F(PrintTest, PageLengthAnswersAreNumbersFrom13To199) {
    struct Case {
        const char* typed;  // after the field is emptied
        // An accepted answer leads on to the pause question; a refused one goes back to the scope
        // question.
        bool accepted;
        const char* offeredNext;  // the default of the next page-length question
    };
    // Text that is not a number offers 66 again, while a number out of range is offered as its
    // signed 16-bit value: 70000 - 65536 = 4464, and $FFFF is -1. Of "123456789" only 12345678
    // counts, which leaves 24910 modulo 65536. Six spaces and 66 fill all 8 characters, so the x
    // after them is not seen. The accepted $c7 is 199, the upper bound, and +13 is the lower one.
    const Case cases[] = {
        {"66", true, ""},
        {"   66", true, ""},
        {"+13", true, ""},
        {"$42", true, ""},
        {"$c7", true, ""},
        {"66 ", false, "66"},
        {"6 6", false, "66"},
        {"abc", false, "66"},
        {"", false, "66"},
        {"$", false, "66"},
        {"-", false, "66"},
        {"12", false, "12"},
        {"200", false, "200"},
        {"-13", false, "-13"},
        {"70000", false, "4464"},
        {"$FFFF", false, "-1"},
        {"123456789", false, "24910"},  // the first 8 characters count
        {"      66x", true, ""},        // and nothing after them
    };
    for (const Case& c : cases) {
        Start(Content({{"a"}}));
        headless::AddKeys("\rw");
        // End keeps the offered 66 in the field, and the two backspaces then delete it. This is
        // what makes the empty answer truly empty; Enter alone would accept 66.
        headless::AddKey(keys::End, true);
        headless::AddKeys("\b\b");
        headless::AddKeys(c.typed);
        headless::AddKeys("\r");
        // The refusal asks for the scope again, so a w is needed to reach the next page-length
        // question and see its default.
        if (!c.accepted) headless::AddKeys("w");
        // False is expected for accepted and refused answers alike, as the keys run out at a
        // question in both cases.
        EXPECT_FALSE(Finishes(PrintManuscript)) << c.typed;
        const std::string row = RowText(25);
        if (c.accepted) {
            EXPECT_EQ(row.substr(0, 32), " Pause after each page ? (Y/N) N") << c.typed;
        } else {
            // The prompt takes 23 characters. The blank compared after the number shows that it
            // ends there, so an offered 120 would not pass for 12.
            EXPECT_EQ(row.substr(0, 23 + std::string(c.offeredNext).size() + 1),
                      " Printing page length: " + std::string(c.offeredNext) + " ")
                << c.typed;
        }
    }
}

TEST_F(PrintTest, TheTypeQuestionOverwritesTheKeyHintsUpToColumn73) {
    Start(Content({{"a"}}));
    const std::string hints = RowText(25);
    EXPECT_FALSE(Finishes(PrintManuscript));
    const std::string question = " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
    // The question covers 73 columns, and from column 74 on the key hints must still be there.
    EXPECT_EQ(RowText(25), question + hints.substr(73));
    // Columns count from 1, so 72 is the offered E and the question's closing blank is column 73.
    EXPECT_EQ(CursorColumn(), 72);
    EXPECT_TRUE(CursorIsVisible());
    EXPECT_EQ(AttributeAt(1, 25), Colours.MessageColour);
}

TEST_F(PrintTest, EscAtAnyQuestionSendsNothingAndOtherKeysAreIgnored) {
    const std::vector<std::pair<const char*, std::vector<platform::KeyEvent>>> cases = {
        {"type", {{keys::Esc}}},
        {"scope", {{'e'}, {keys::Esc}}},
        {"page length", {{'h'}, {'w'}, {'9'}, {keys::Esc}}},
    };
    for (const auto& [name, keys] : cases) {
        Start(Content({{"a"}}));
        for (const platform::KeyEvent& key : keys) headless::AddKey(key.code, key.extended);
        ASSERT_TRUE(Finishes(PrintManuscript)) << name;
        // Even the page-length command must be absent, so nothing may be sent until the last
        // question is answered.
        EXPECT_EQ(FileBytes(printerFile_), "") << name;
        EXPECT_EQ(AttributeAt(1, 25), Colours.StatusColour) << name;
    }

    // Up and the extended 12h have the codes of H and E: no answers, as no other key is.
    Start(Content({{"a"}}));
    // None of these four keys may answer the question or end it, so the command must still be
    // waiting on it after the last one.
    for (const platform::KeyEvent key : {platform::KeyEvent{'x'}, {keys::Up, true}, {0x12, true}, {' '}})
        headless::AddKey(key.code, key.extended);
    EXPECT_FALSE(Finishes(PrintManuscript));
    EXPECT_EQ(RowText(25).substr(0, 18), " <H>ewlett Packard");
}

TEST_F(PrintTest, EscTypedDuringTheJobStopsItWithNeitherFillNorEject) {
    Start(Content({{"a", "b"}}));
    Script({});
    // The third argument holds the key back until the job runs, so no question can take it as an
    // answer.
    headless::AddKey('x', false, true);  // another key typed meanwhile is dropped
    ASSERT_TRUE(Finishes(PrintManuscript));
    // The full fill of 58 shows that the dropped key neither stopped nor shortened the job.
    EXPECT_EQ(FileBytes(printerFile_), DotMatrixLength(66) + Header(1) + "a\r\nb\r\n" + LineEnds(58));

    Start(Content({{"a", "b"}}));
    PutFile(printerFile_, "");
    Script({});
    headless::AddKey(keys::Esc, false, true);
    ASSERT_TRUE(Finishes(PrintManuscript));
    // The header has gone out before the key is looked at, but no text line follows it, and
    // neither the fill nor a form feed does.
    EXPECT_EQ(FileBytes(printerFile_), DotMatrixLength(66) + Header(1));
    EXPECT_EQ(AttributeAt(1, 25), Colours.StatusColour);
}

TEST_F(PrintTest, TheLastContinueAnswerAndLineDrawingAnswerAreTheNextDefaults) {
    Start(Content({{"a", "b"}}));
    // Length 13 puts one line on a page, so the break after "a" raises the continue question. The
    // y answers line drawing and the n answers that question.
    Script({.length = "13", .pause = "y", .lineDrawing = "yn"});
    ASSERT_TRUE(Finishes(PrintManuscript));
    EXPECT_FALSE(Printing.ContinueAnswer);
    EXPECT_TRUE(Printing.AltLineDrawing);
    // There is no Start before this second run, so it sees the answers the first one left in
    // Printing. The empty last answer stops it at the line drawing question, where the default can
    // be read.
    Script({.length = "13", .pause = "\r", .lineDrawing = ""});  // the pause question's default is N again
    EXPECT_FALSE(Finishes(PrintManuscript));
    const std::string question = " Use alternative line drawing characters ? (Y/N) Y ";
    EXPECT_EQ(RowText(25).substr(0, question.size()), question);

    Start(Content({{"a", "b"}}));
    // Setting the answer directly shows that the question reads its default from this field,
    // whatever the earlier job did.
    Printing.ContinueAnswer = false;
    Script({.length = "13", .pause = "y", .lineDrawing = "\r"});
    EXPECT_FALSE(Finishes(PrintManuscript));
    EXPECT_EQ(RowText(25).substr(0, 35), " Continue with next page ? (Y/N) N ");
}

TEST_F(PrintTest, APrinterNotReadyRingsAndAsksNothing) {
    // The first path lies in a directory that does not exist and the second is itself a directory,
    // so neither can be opened for writing.
    for (const char* printer : {"/nonexistent/printer", "/"}) {
        Start(Content({{"a"}}));
        setenv("PRINTER", printer, 1);
        EXPECT_FALSE(Finishes(PrintManuscript)) << printer;
        EXPECT_EQ(headless::Bells(), 1) << printer;
        EXPECT_EQ(RowText(25).substr(0, 38), "  Printer not ready.  Press any key.  ") << printer;

        Start(Content({{"a"}}));
        // The key h would also answer the type question. If one followed the notice, the command
        // would be left waiting for more keys and Finishes would be false.
        PressKey('h');  // ends the notice: no question follows
        EXPECT_TRUE(Finishes(PrintManuscript)) << printer;
        EXPECT_EQ(headless::Bells(), 1) << printer;
        EXPECT_EQ(AttributeAt(1, 25), Colours.StatusColour) << printer;
    }
}

// A FIFO whose one reader takes a byte and goes away while the job still has
// far more to send than the pipe holds.
struct VanishingReader {
    explicit VanishingReader(const std::filesystem::path& fifo) {
        mkfifo(fifo.c_str(), 0600);
        // Opened without blocking, the read end of a FIFO opens at once although there is no
        // writer. Doing it before the fork means that a reader exists by the time the job opens
        // the other end.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        pid = fork();
        if (pid == 0) {
            // Blocking mode is restored so that read waits for a byte once a writer is connected.
            // While there is none, read returns 0 at once, which is why the loop sleeps and tries
            // again.
            fcntl(reader, F_SETFL, 0);
            char byte;
            for (int wait = 0; wait < 5000 && read(reader, &byte, 1) == 0; ++wait)
                usleep(1000);  // no writer yet (for at most 5 s)
            // _exit leaves the child without running the test program's exit handlers or flushing
            // output buffers copied by the fork.
            _exit(0);
        }
        // The parent's copy has to go too. While it stayed open the FIFO would still have a
        // reader, and the job would block on a full pipe instead of failing.
        close(reader);
    }
    // Waits for the child, so that no process outlives its round of the test.
    ~VanishingReader() { waitpid(pid, nullptr, 0); }
    pid_t pid;
};

TEST_F(PrintTest, AFailedWriteEndsTheJobWithTheBell) {
    const std::filesystem::path fifo = directory_ / "fifo";
    for (const bool vanishing : {false, true}) {
        // The text alone is 1200 × 62 = 74,400 bytes, more than the 65,536 a Linux pipe holds by
        // default, so the job cannot finish into the pipe's buffer.
        Start(Content({std::vector<std::string>(1200, std::string(60, 'x'))}));
        std::optional<VanishingReader> reader;
        if (vanishing) reader.emplace(fifo);
        // /dev/full opens normally and refuses each write as if the disk were full. The FIFO fails
        // with a broken pipe, whose signal would by default end the program, so the job has to
        // turn it into an ordinary error.
        setenv("PRINTER", vanishing ? fifo.c_str() : "/dev/full", 1);
        const char* name = vanishing ? "a reader that goes away" : "a full device";
        Script({});
        EXPECT_FALSE(Finishes(PrintManuscript)) << name;
        EXPECT_EQ(headless::Bells(), 1) << name;
        EXPECT_EQ(RowText(25).substr(0, 38), "  Printer not ready.  Press any key.  ") << name;
    }
}

TEST_F(PrintTest, TheNoticeIsYellowOnBlueAndLeavesTheRestOfTheRow) {
    Start(Content({{"a"}}));
    const std::string hints = RowText(25);
    ShowPrintingNotice();
    const std::string notice = "  PRINTING (press Esc to cancel)  ";
    EXPECT_EQ(RowText(25), notice + hints.substr(notice.size()));
    // In a text attribute the high digit is the background and the low one the foreground: 1 is
    // blue and E is yellow. The notice is 34 characters long, so column 35 must keep the status
    // colour.
    EXPECT_EQ(AttributeAt(1, 25), 0x1E);
    EXPECT_EQ(AttributeAt(34, 25), 0x1E);
    EXPECT_EQ(AttributeAt(35, 25), Colours.StatusColour);
}

}  // namespace
}  // namespace quire::test
