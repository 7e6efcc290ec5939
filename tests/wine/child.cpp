// A small console program for the viewer's program lines under wine: it
// writes its arguments, one a line, to child.ran in the current folder and
// says on the console that it ran.
#include <cstdio>

// Records the arguments and greets the console.
int main(int argc, char** argv) {
    std::FILE* record = std::fopen("child.ran", "wb");
    if (record == nullptr) return 1;
    for (int i = 1; i < argc; ++i) std::fprintf(record, "%s\n", argv[i]);
    std::fclose(record);
    std::printf("child ran\n");
    return 0;
}
