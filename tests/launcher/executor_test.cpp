// Running a named program: the command tail split into arguments, the look-up
// along PATH with every outcome as its ExecResult, arguments that reach the
// child untouched, and the signals around the child.
#include "launcher/executor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "tests/launcher/launcher_fixture.h"

namespace quire::test {
namespace {

// Quotes are dropped from the result and do not end an argument, so x"a b"y stays one argument, xa
// by. An empty pair still yields an empty argument, while blanks alone yield none.
TEST(SplitArguments, BlanksSeparateAndDoubleQuotesGroup) {
    struct Case {
        const char* tail;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"a b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"\"a  b\" c", {"a  b", "c"}},
        {"x\"a b\"y", {"xa by"}},
        {"\"\" a", {"", "a"}},
        {"a \"b c", {"a", "b c"}},  // a lone quote groups the rest of the tail
        {"a \"", {"a", ""}},
        {"* $HOME ; 'q' \\n", {"*", "$HOME", ";", "'q'", "\\n"}},
    };
    // The brackets make leading and trailing blanks of the tail visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.tail), c.arguments) << "tail [" << c.tail << "]";
}

class SwapExecTest : public LauncherTest {};

TEST_F(SwapExecTest, EveryLookupCaseGivesItsResult) {
    PutRecorder("onpath");
    PutRecorder("lower");
    // Written straight into the test's directory, outside bin, so a bare name finds it only when
    // PATH lists ".".
    PutRecorder("here", ".");
    PutRecorder("beside", "tools");
    PutFile("bin/plain", "#!/bin/sh\n", 0644);
    // The mode defaults to 0755, so permission is not what stops this file: the system refuses it
    // for lacking a format it knows, and SwapExec must not hand it to a shell instead.
    PutFile("bin/noformat", "just text, no interpreter line\n");
    // The script exists but its interpreter does not. The expected result is Failed, which keeps
    // this apart from a name that was not found.
    PutFile("bin/nointerpreter", "#!/nonexistent/interpreter\n");
    std::filesystem::create_directories(directory_ / "bin" / "folder");
    // The same name lies in two directories, and only the second copy is executable. The look-up
    // has to go on past the first one and report Started, not NoPermission.
    PutFile("first/shadowed", "#!/bin/sh\n", 0644);
    PutRecorder("shadowed", "second");
    const std::string bin = (directory_ / "bin").string();
    const std::string layered = (directory_ / "first").string() + ":" + (directory_ / "second").string();
    struct Case {
        const char* what;
        std::string name;
        std::string path;  // PATH for the run
        uint16_t result;
        std::string ran;  // the recorder that must have run, if any
    };
    const std::vector<Case> cases = {
        {"on PATH", "onpath", bin, exec::Started, "onpath"},
        {"upper case finds the lower-case file", "LOWER", bin, exec::Started, "lower"},
        {"nowhere", "missing", bin, exec::NotFound, ""},
        {"empty name", "", bin, exec::NotFound, ""},
        {"current directory not on PATH", "here", bin, exec::NotFound, ""},
        {"current directory named by PATH", "here", bin + ":.", exec::Started, "here"},
        {"empty PATH entry is not the current directory", "here", bin + "::", exec::NotFound, ""},
        {"path with a slash", "./tools/beside", bin, exec::Started, "beside"},
        {"path in upper case, file in lower", "./TOOLS/BESIDE", bin, exec::Started, "beside"},
        {"missing path", "./tools/missing", bin, exec::NotFound, ""},
        {"not executable", "plain", bin, exec::NoPermission, ""},
        {"not an executable format", "noformat", bin, exec::BadFormat, ""},
        {"interpreter missing", "nointerpreter", bin, exec::Failed, ""},
        {"a directory of the name", "folder", bin, exec::NotFound, ""},
        {"a directory by path", "./bin/folder", bin, exec::NotFound, ""},
        {"not executable first, executable later on PATH", "shadowed", layered, exec::Started, "shadowed"},
    };
    for (const Case& c : cases) {
        // Several cases share a recorder, so a file left by an earlier case would pass for a run
        // of this one. Removing a file that does not exist is no error here.
        for (const char* recorder : {"onpath", "lower", "here", "beside", "shadowed"})
            std::filesystem::remove(directory_ / (std::string(recorder) + ".ran"));
        setenv("PATH", c.path.c_str(), 1);
        // Overwrites the result of the case before, which would otherwise satisfy the check if
        // SwapExec left ExecResult untouched.
        Executor.ExecResult = 99;
        SwapExec(c.name, "", false);
        EXPECT_EQ(Executor.ExecResult, c.result) << c.what;
        if (!c.ran.empty()) {
            EXPECT_EQ(Recorded(c.ran), "\n") << c.what;  // no arguments: printf writes one empty line
        }
    }
}

TEST_F(SwapExecTest, TheTailReachesTheProgramLiterallyWithoutAShell) {
    PutRecorder("args");
    // A known value, so that an expanded $HOME would show up in the recorded arguments.
    setenv("HOME", "/should-not-appear", 1);
    SwapExec("args", "* $HOME ; echo `id` \"two words\" 'single'  | >out", false);
    EXPECT_EQ(Executor.ExecResult, exec::Started);
    // Only the double quotes group and vanish; the single quotes stay part of their argument.
    EXPECT_EQ(Recorded("args"), "*\n$HOME\n;\necho\n`id`\ntwo words\n'single'\n|\n>out\n");
    // A shell would have taken >out as a redirection and created this file.
    EXPECT_FALSE(std::filesystem::exists(directory_ / "out"));
}

TEST_F(SwapExecTest, NamesAndArgumentsGoToTheSystemInTheLocalesEncoding) {
    PutRecorder("caf\u00e9");  // the file is named in UTF-8
    for (const char* locale : {"C.UTF-8", "C"}) {
        setenv("LC_ALL", locale, 1);
        std::filesystem::remove(directory_ / "caf\u00e9.ran");
        // Byte 82h must arrive as é, in the name as well as the argument, while 01h passes
        // unchanged. The "C" locale cannot express é, so there the look-up ends in NotFound.
        SwapExec("caf\x82", "r\x82sum\x82 \x01", false);
        const bool utf8 = std::string(locale) == "C.UTF-8";
        EXPECT_EQ(Executor.ExecResult, utf8 ? exec::Started : exec::NotFound) << locale;
        if (utf8) {
            EXPECT_EQ(Recorded("caf\u00e9"), "r\u00e9sum\u00e9\n\x01\n");
        }
    }
    // The environment belongs to the whole process, so the last locale set would carry over into
    // later tests.
    unsetenv("LC_ALL");
}

// Global because a signal handler receives nothing but the signal number.
int Interrupts = 0;
// Counts the SIGINTs that reach the viewer.
void CountInterrupt(int) { ++Interrupts; }

TEST_F(SwapExecTest, CtrlCReachesTheChildOnlyAndTheViewersHandlerComesBack) {
    // The child sends SIGINT to the viewer and to itself, as Ctrl-C sends it
    // to both: it dies by it (no "survived"), the viewer does not notice.
    PutFile("bin/interrupt",
            "#!/bin/sh\nkill -INT $PPID $$\necho survived > '" + (directory_ / "survived").string() + "'\n");
    struct sigaction counting {
    }, previous{};
    counting.sa_handler = CountInterrupt;
    // Installed before the run, so that SwapExec has a handler of the viewer's to put aside and
    // bring back.
    sigaction(SIGINT, &counting, &previous);
    Interrupts = 0;
    SwapExec("interrupt", "", false);
    struct sigaction after {};
    // A null new action only reads the current one. This must come before the next call, which
    // puts the test program's own handler back.
    sigaction(SIGINT, nullptr, &after);
    sigaction(SIGINT, &previous, nullptr);
    // Started although the child died by a signal: the result tells whether the program was
    // launched, not how it ended.
    EXPECT_EQ(Executor.ExecResult, exec::Started);
    EXPECT_FALSE(std::filesystem::exists(directory_ / "survived"));
    EXPECT_EQ(Interrupts, 0);
    EXPECT_EQ(after.sa_handler, CountInterrupt);
}

}  // namespace
}  // namespace quire::test
