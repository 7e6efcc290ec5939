// What the launcher's tests share: the viewer's private directory and PATH,
// with small shell scripts written into it that record how they were run.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/viewer/viewer_fixture.h"

namespace quire::test {

class LauncherTest : public ViewerTest {
  protected:
    // Writes a file with the text and the mode, in the test's directory or below it.
    std::filesystem::path PutFile(const std::filesystem::path& name, const std::string& text,
                                  mode_t mode = 0755) {
        std::filesystem::path path = directory_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
        return path;
    }

    // A script in bin/ (on PATH) that writes its arguments, one a line, to
    // the file of its own name in the test's directory.
    std::filesystem::path PutRecorder(const std::string& name, const std::filesystem::path& below = "bin") {
        return PutFile(below / name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                         (directory_ / (name + ".ran")).string() + "'\n");
    }

    // What a recorder wrote, or "(did not run)".
    std::string Recorded(const std::string& name) {
        std::ifstream file(directory_ / (name + ".ran"));
        if (!file) return "(did not run)";
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

}  // namespace quire::test
