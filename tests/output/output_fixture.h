// What the output tests share: the viewer started on a manuscript in a
// directory of its own, files read back whole, and the printer as a file the
// test reads (PRINTER naming a path).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "program/startup.h"
#include "tests/viewer/viewer_fixture.h"

namespace quire::test {

// The names in a directory, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputTest : public ViewerTest {
  protected:
    void SetUp() override {
        ViewerTest::SetUp();
        const char* printer = std::getenv("PRINTER");
        hadPrinter_ = printer != nullptr;
        if (hadPrinter_) savedPrinter_ = printer;
        printerFile_ = directory_ / "printer.out";
        PutFile(printerFile_, "");
        setenv("PRINTER", printerFile_.c_str(), 1);
    }

    void TearDown() override {
        if (hadPrinter_)
            setenv("PRINTER", savedPrinter_.c_str(), 1);
        else
            unsetenv("PRINTER");
        ViewerTest::TearDown();
    }

    // Fresh modules with the content, and the first page shown as at start.
    void Start(const encode::ManuscriptContent& content, int rows = 25) {
        Load(content, rows);
        StartUp();
    }

    // Runs command with the scripted keys; true when it returned before they
    // ran out, false when it was still waiting for a key.
    template <typename Command>
    bool Finishes(Command command) {
        try {
            command();
            return true;
        } catch (const headless::OutOfKeys&) {
            return false;
        }
    }

    std::filesystem::path printerFile_;

  private:
    bool hadPrinter_ = false;
    std::string savedPrinter_;
};

}  // namespace quire::test
