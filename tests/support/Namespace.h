// A network of one's own, for tests and benchmarks.
#pragma once

#include <string>

// Moves the process into an empty network namespace. If it can't, errno says why.
bool enterNetworkNamespace();

// Runs ip(8) commands, one a line and without the "ip". One that fails raises a std::runtime_error.
void runIp(const std::string& commands);
