// The To file command: the range, the file name and the overwrite question,
// then the chosen lines as the system's plain text, highlights as angle
// brackets and page marks dropped.
#pragma once
#include <string>

namespace quire {

struct SendFileState {
    std::string SendFileName;  // the last name given, at most 80 characters
};
extern SendFileState SendFile;

void SendToFile();

}  // namespace quire
