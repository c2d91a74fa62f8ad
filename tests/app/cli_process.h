#pragma once
// Runs the built korvane-cli as its own process and collects what it printed.

#include <string>
#include <vector>

namespace korvane::testing {

struct CliResult {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs korvane-cli with `arguments` (raw bytes, passed as they are), in the working folder
// `folder`, with no terminal on any of its streams. `home` stands in for the user's own
// folders: the journals of runs and the user's table go below it, never to the real ones.
CliResult runCli(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& home);
// The same with the program at `program` (a copy of the built korvane-cli elsewhere).
CliResult runCliAt(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::string& home);

}  // namespace korvane::testing
