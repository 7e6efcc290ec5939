// The spine of the program: program entry with the layers' initialisation,
// start-up, the command loop with its two key tables and the quit question. It
// sits above the folders of the commands it calls; none of them includes it.
#include "program/startup.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>

#include "help/help_screen.h"
#include "launcher/program_lines.h"
#include "manuscript/areas.h"
#include "navigation/info_box.h"
#include "navigation/search.h"
#include "navigation/section_menu.h"
#include "output/print.h"
#include "output/send_file.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

ViewerState Viewer;

namespace {

constexpr size_t MarginCapacity = 80;  // MarginText holds at most a row's width

// Ctrl-Left, Ctrl-Right and Ctrl-PgDn as the loop sees them: their scan codes
// lie where a..z do and are up-cased with the letters.
constexpr uint8_t CtrlLeftUpCased = UpperCaseKey(keys::CtrlLeft);    // 53h
constexpr uint8_t CtrlRightUpCased = UpperCaseKey(keys::CtrlRight);  // 54h
constexpr uint8_t CtrlPgDnUpCased = UpperCaseKey(keys::CtrlPgDn);    // 56h

// The run-time's stop when the heap is exhausted.
void OutOfMemory() { platform::EndProgram(platform::OutOfMemoryExit); }

// What --help shows on standard output, after "Usage: NAME [SCHEME]".
constexpr std::string_view Usage[] = {
    "Shows the manuscript bound into this program full-screen on the terminal.",
    "",
    "  SCHEME         a colour scheme from 0 to 18 instead of the author's",
    "  -h, --help     show this help and end",
    "  -V, --version  show the version and end",
    "",
    "Keys: arrows, PgUp, PgDn, Home and End to read, M the sections, F and R to",
    "find, I the Info box, P to print, T to send to a file, X to run a program a",
    "line names, Alt-C the next colours, H or F1 the help, Q to end.",
};

// The base name the program was called by, its control characters shown as
// "?"; "quire" when it was called by none.
std::string ProgramName(const char* calledAs) {
    std::string name = calledAs == nullptr || *calledAs == '\0' ? "quire" : calledAs;
    name.erase(0, name.find_last_of('/') + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return name.empty() ? "quire" : name;
}

// Answers --help and --version (and -h, -V) given alone, which need no
// terminal. True when it did; any other parameter is a colour scheme's.
bool AnsweredAsOption(const std::vector<std::string>& parameters, const char* calledAs) {
    if (parameters.size() != 1) return false;
    const std::string& option = parameters.front();
    if (option == "--help" || option == "-h") {
        platform::WriteConsoleLine("Usage: " + ProgramName(calledAs) + " [SCHEME]");
        for (std::string_view line : Usage) platform::WriteConsoleLine(line);
        return true;
    }
    if (option == "--version" || option == "-V") {
        platform::WriteConsoleLine("quire " QUIRE_VERSION);
        return true;
    }
    return false;
}

// The action of an extended key, by its up-cased scan code; other codes do nothing.
void DispatchExtendedKey(uint8_t code) {
    switch (code) {
        case keys::Up: LineUp(); break;
        case keys::Down: LineDown(); break;
        case keys::Left: ColumnLeft(); break;
        case keys::Right: ColumnRight(); break;
        case CtrlRightUpCased: ShiftRight(); break;
        case CtrlLeftUpCased: ShiftLeft(); break;
        case keys::ShiftTab: ShiftLeft(); break;
        case keys::PgUp: PageUp(); break;
        case keys::PgDn: PageDown(); break;
        case keys::Home: FirstPage(); break;
        case keys::CtrlPgUp: FirstPage(); break;
        case keys::End: LastPage(); break;
        case CtrlPgDnUpCased: LastPage(); break;
        case keys::AltC:
            if (IsColourDisplay()) NextColourScheme();
            break;
        case keys::F1: ShowHelp(); break;
        default: break;
    }
}

// The action of a plain key, up-cased; other keys do nothing.
void DispatchPlainKey(uint8_t code) {
    switch (code) {
        case 'I': ShowInfoBox(); break;
        case 'F': FindText(); break;
        case 'R':
            if (!Search.SearchText.empty()) {
                Search.RepeatSearch = true;
                FindText();
                Search.RepeatSearch = false;
            }
            break;
        case 'T':
            if (OutputPermission() == 2) SendToFile();
            break;
        case 'P':
            if (OutputPermission() == 1 || OutputPermission() == 2) PrintManuscript();
            break;
        case 'M':
            if (SectionTitleCount() > 1) ShowSectionMenu();
            break;
        case 'X': SelectProgram(); break;
        case 'H': ShowHelp(); break;
        case '+': NextSection(); break;
        case '-': SectionBack(); break;
        case ' ': LineDown(); break;
        case keys::Tab: ShiftRight(); break;
        case keys::Esc:
            if (SectionTitleCount() > 1) {
                ShowSectionMenu();
            } else {
                AskToQuit();
            }
            break;
        case 'Q': break;  // the loop ends behind the position display
        default: break;
    }
}

}  // namespace

// Program entry: the layers in their order, then start-up, the command loop
// and the shutdown. Returns the exit code.
int RunViewer(int argc, char** argv) {
    Display.Parameters.assign(argv + std::min(argc, 1), argv + argc);  // argc is 0 when run without a name
    std::set_new_handler(OutOfMemory);
    if (AnsweredAsOption(Display.Parameters, argc > 0 ? argv[0] : nullptr)) return 0;
    std::string error;
    if (!platform::OpenDisplay(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    InitVideo();
    InitSavedWindows();
    InitKeyboard();
    StartUp();
    CommandLoop();
    Shutdown();
    return 0;
}

// Prepares the display, the colours, the manuscript and the help file, and
// shows the section menu or the first page.
void StartUp() {
    Display.StartupAttribute = TextAttribute();
    SetUpDisplay();
    Search.SearchGlobal = true;
    UseManuscript(Manuscript.areas);
    SchemeFromCommandLine();
    Search.SearchLine = 1;
    Search.SearchText.clear();
    Search.SearchPattern.clear();
    SendFile.SendFileName.clear();
    Window.ColumnOffset = 0;
    UseNormalColour();
    if (IsColourDisplay()) {
        Colours.FoundColour = MakeAttribute(0, 3);
        SetMessageColour();
    } else {
        Colours.FoundColour = MakeAttribute(0, 7);
        Colours.MessageColour = MakeAttribute(15, 0);
    }
    // There is always a help to show: the file, looked for when H asks for
    // it, or the copy the viewer carries.
    HelpFile = {};
    HelpFile.HelpFileFound = true;
    FillRect(1, 1, ScreenColumns, Video.ScreenRows, 7, 0, ' ');
    HideCursor();
    Window.TopLine = 1;
    Menu.MenuSelection = 1;
    Window.MarginText.assign(std::min<size_t>(LeftMargin(), MarginCapacity), ' ');
    PrepareSectionTitles();
    if (SectionTitleCount() >= 2) {
        ShowSectionMenu();
    } else {
        ShowStatusBar();
        RedrawPage();
    }
}

// Reads and dispatches keys until the plain Q, showing the position after each.
void CommandLoop() {
    bool quit = false;
    while (!quit) {
        Viewer.CommandKey = UpperCaseKey(ReadKeyRedrawing(ShowPageAndBars));
        if (Keyboard.ExtendedKey && Viewer.CommandKey == keys::F10) {
            Viewer.CommandKey = 'M';
            Keyboard.ExtendedKey = false;
        } else if (Search.RepeatOnEnter) {
            Search.RepeatOnEnter = !Keyboard.ExtendedKey && Viewer.CommandKey == keys::Enter;
            if (Search.RepeatOnEnter) Viewer.CommandKey = 'R';
        }
        const bool extended = Keyboard.ExtendedKey;  // the command may read keys of its own
        if (extended) {
            DispatchExtendedKey(Viewer.CommandKey);
        } else {
            DispatchPlainKey(Viewer.CommandKey);
        }
        ShowPosition();
        quit = !extended && Viewer.CommandKey == 'Q';
    }
}

// Esc without a section menu: asks whether to end the program, Y the default.
void AskToQuit() {
    constexpr std::string_view Question = "  Quit? (Y/N) Y  ";
    DrawQuestion(MakeAttribute(7, 0), Question, 3);
    uint8_t key;
    do {
        key = UpperCaseKey(ReadKeyRedrawing([&] {
            ShowPageAndBars();
            DrawQuestion(MakeAttribute(7, 0), Question, 3);
        }));
    } while (key != keys::Enter && key != keys::Esc && key != 'N' && key != 'Y');
    if (key == keys::Enter || key == 'Y') {
        Shutdown();
        platform::EndProgram(0);
    }
    HideCursor();
    ShowStatusBar();
}

}  // namespace quire
