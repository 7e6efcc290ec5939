// Running one program named by a program line: its name looked up, its
// command tail split into arguments, the child started and waited for, and
// ExecResult, the outcome the program lines report in words.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

// The values of ExecResult.
namespace exec {
inline constexpr uint16_t Started = 0, NotFound = 2, NoPermission = 5, NoMemory = 8, BadFormat = 11;
inline constexpr uint16_t Failed = 31;  // any other failure of the start
}  // namespace exec

struct ExecutorState {
    uint16_t ExecResult = exec::Started;  // of the last run; set by every run
};
extern ExecutorState Executor;

std::vector<std::string> SplitArguments(std::string_view commandTail);
void SwapExec(std::string_view programName, std::string_view commandTail, bool noSwap);
void RunDirect(const std::string& path, std::string_view programName, std::string_view commandTail);

}  // namespace quire
