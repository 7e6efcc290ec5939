// What the benchmarks that run a viewer in a pseudo-terminal share: reading
// what the program on the other side writes.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <string>

namespace quire::bench {

// Adds to output what the master side of the pty gives within the
// milliseconds; false when nothing came.
inline bool ReadPtyFor(int master, std::string& output, int milliseconds) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, milliseconds) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<size_t>(n));
    return true;
}

}  // namespace quire::bench
