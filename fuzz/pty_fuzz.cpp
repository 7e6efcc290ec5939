// Fuzzing the real viewer, built with AddressSanitizer, in a pseudo-terminal:
// random bytes, escape sequences whole and cut, resizes (below 80x24 too),
// stops, signals that end the viewer and signals it lives through, for
// FUZZ_SECONDS (default 10), the quit questions answered with N.
// Every end must be one the test caused, with the terminal given back; any
// other end (a sanitizer report, a crash) fails with the viewer's last output.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using Clock = std::chrono::steady_clock;

// Sequences terminals send, for the keys the viewer acts on and some it does not.
const std::vector<std::string> Sequences = {
    "\x1b[A",
    "\x1b[B",
    "\x1b[C",
    "\x1b[D",
    "\x1bOA",
    "\x1bOB",
    "\x1b[5~",
    "\x1b[6~",
    "\x1b[H",
    "\x1b[F",
    "\x1b[1~",
    "\x1b[4~",
    "\x1b[2~",
    "\x1b[3~",
    "\x1bOP",
    "\x1b[21~",
    "\x1b[1;5D",
    "\x1b[1;5C",
    "\x1b[5;5~",
    "\x1b[6;5~",
    "\x1b[1;2P",
    "\x1b[Z",
    "\x1b"
    "c",
    "\x1b"
    "m",
    "\x1b[200~",
    "\x1b[?1;2c",
    "\x1b[M !!",
    "\x1bO2P",
    "\xc3\xa9",
    "\xe2\x96\x91",
    "\xe9",
    "\x1b",
    "\r",
    "\t",
    "\x08",
    "\x7f",
    "+",
    "-",
    " ",
    "m",
    "f",
    "r",
    "i",
    "h",
    "x",
    "t",
    "p",
    "n",
};

// One random piece of input: a sequence (sometimes cut short) or random bytes.
// Never Q, which ends the viewer at once: sessions end by signals, or by a Y
// that lands on a quit question. Nor Ctrl-C, Ctrl-Z or Ctrl-\, which the
// terminal takes as signals again once the viewer has given it back while
// still ending.
std::string RandomKeys(std::mt19937& random) {
    if (random() % 3 != 0) {
        std::string sequence = Sequences[random() % Sequences.size()];
        if (random() % 8 == 0) sequence.resize(1 + random() % sequence.size());
        return sequence;
    }
    std::string bytes(1 + random() % 32, '\0');
    for (char& byte : bytes) {
        do byte = static_cast<char>(random() % 256);
        while (byte == 'q' || byte == 'Q' || byte == 0x03 || byte == 0x1A || byte == 0x1C);
    }
    return bytes;
}

// Reads what the viewer wrote for a moment, without waiting for quiet.
void Read(e2e::Session& quire, int milliseconds) {
    quire.WaitFor([](const e2e::Session&) { return false; }, milliseconds);
}

struct Figures {
    int sessions = 0, pieces = 0, resizes = 0, signals = 0, stops = 0, normalEnds = 0,
        tooSmallAfterProgram = 0;
    size_t bytes = 0;
};

TEST(PtyFuzz, RandomKeysResizesAndSignals) {
    const char* secondsText = std::getenv("FUZZ_SECONDS");
    const int seconds = secondsText ? std::atoi(secondsText) : 10;
    const char* seedText = std::getenv("FUZZ_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::atoll(seedText))
                                   : static_cast<unsigned>(Clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    test::ScratchDirectory directory;  // files sent there, and the printer
    Figures figures;
    while (Clock::now() < deadline) {
        e2e::Options options = e2e::RunIn(e2e::QuirePath(), directory.path);
        options.environment = {{"PRINTER", directory / "printer"}};
        e2e::Session quire(options);
        ++figures.sessions;
        // Until the viewer has the terminal in its own modes, Ctrl-C is still SIGINT.
        ASSERT_TRUE(quire.WaitForText("<C>ancel", 10000)) << quire.ScreenText();
        int expected = -1;  // the exit code of the end the test causes
        bool ended = false;
        while (!ended && expected < 0 && Clock::now() < deadline) {
            const unsigned action = random() % 100;
            if (action < 4) {
                quire.Resize(10 + random() % 70, 40 + random() % 160);
                ++figures.resizes;
            } else if (action == 4 && random() % 4 == 0) {
                const std::vector ending{SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                         SIGUSR1, SIGALRM, SIGTRAP, SIGXCPU};
                const int signal = ending[random() % ending.size()];
                kill(quire.Pid(), signal);
                expected = 128 + signal;
                ++figures.signals;
            } else if (action == 5) {
                // A stop and a going on, or a signal of a failed write, which
                // the viewer lives through: here, out of job control, the
                // kernel drops the stop itself.
                kill(quire.Pid(), std::vector{SIGTSTP, SIGCONT, SIGPIPE, SIGXFSZ}[random() % 4]);
                ++figures.stops;
            } else {
                const std::string keys = RandomKeys(random);
                quire.Send(keys);
                figures.bytes += keys.size();
                ++figures.pieces;
            }
            Read(quire, 2);
            if (quire.Contains("Quit? (Y/N)") || quire.Contains("Quit ? (Y/N)")) quire.Send("n");
            ended = quire.WaitForExit(0) != -1;
        }
        if (!ended && expected < 0) {  // time is up
            kill(quire.Pid(), SIGTERM);
            expected = 128 + SIGTERM;
        }
        // A Y typed at a quit question ends the viewer normally too, and a
        // terminal made too small while a program line's program ran ends it
        // as at start-up, saying so.
        const int exitCode = quire.WaitForExit(10000);
        const std::string& output = quire.Output();
        const bool tooSmallAfterProgram =
            exitCode == 1 && output.find("quire needs at least 80 columns and 24 rows") != std::string::npos;
        figures.normalEnds += exitCode == 0;
        figures.tooSmallAfterProgram += tooSmallAfterProgram;
        EXPECT_TRUE(exitCode == expected || exitCode == 0 || tooSmallAfterProgram)
            << "seed " << seed << ": exit code " << exitCode << "\n"
            << output.substr(output.size() - std::min<size_t>(output.size(), 4000));
        EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << "seed " << seed;
        EXPECT_EQ(quire.TerminalModes(), quire.ModesAtStart()) << "seed " << seed;
        EXPECT_FALSE(quire.AltScreen()) << "seed " << seed;
        if (::testing::Test::HasFailure()) break;
    }
    std::printf(
        "pty fuzz: seed %u, %d s, %d sessions (%d ended by a Y, %d too small after a program), %d pieces "
        "of keys (%zu bytes), %d resizes, %d ending signals, %d stops, goings on and failed-write signals\n",
        seed, seconds, figures.sessions, figures.normalEnds, figures.tooSmallAfterProgram, figures.pieces,
        figures.bytes, figures.resizes, figures.signals, figures.stops);
}

}  // namespace
}  // namespace quire
