// The physical limit of a viewer's start-up, for the race: a static program
// that does only what no viewer can leave out. It takes the terminal in raw
// mode, writes the first screen it is given (argument 1) in one write, and
// waits for q.
#include <termios.h>
#include <unistd.h>

#include <cstring>

// Shows the screen and waits for q; the terminal's modes come back at the end.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    termios found{};
    if (tcgetattr(STDIN_FILENO, &found) != 0) return 1;
    termios raw = found;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const size_t length = std::strlen(argv[1]);
    if (write(STDOUT_FILENO, argv[1], length) != static_cast<ssize_t>(length)) return 1;
    for (char key = 0; key != 'q';)
        if (read(STDIN_FILENO, &key, 1) <= 0) break;
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    return 0;
}
