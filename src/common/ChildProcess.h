#pragma once
// Runs a program from an argument vector (never a shell), drains its output while waiting
// and kills it at a time-out. The exit status decides success.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ovra {

struct ChildOptions {
    std::chrono::milliseconds timeout{30'000};
    // When set, the child's whole environment; otherwise it inherits ours.
    std::optional<std::map<std::string, std::string>> environment;
    std::filesystem::path workingDirectory;
    std::string standardInput;
    std::size_t outputCap = 16u << 20; // per stream; the rest is read and discarded
    std::stop_token stop;              // a stop request kills the child like a time-out
};

struct ChildResult {
    bool started = false;   // false when the program could not be run at all
    bool timedOut = false;  // killed at the time-out
    bool cancelled = false; // killed on a stop request
    int exitCode = -1;      // valid when the child exited normally
    int signal = 0;         // the signal that ended it, if any
    std::string standardOutput;
    std::string standardError;
    std::string error; // why it could not be started

    bool succeeded() const { return started && !timedOut && !cancelled && signal == 0 && exitCode == 0; }
};

// argv[0] is an absolute path or a program name looked up in PATH.
ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The absolute path of a program in PATH, if any.
std::optional<std::filesystem::path> findProgram(const std::string& name);

} // namespace ovra
