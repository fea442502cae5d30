#pragma once
// orvell-transfer: the program's own network classes on the command line, for support staff who
// re-send a tester's files or probe a service. Run() takes the arguments after the program name
// and returns the exit status; errors are one line on standard error.

#include <string>
#include <vector>

class TransferCommands {
public:
  int Run(const std::vector<std::string>& arguments);

  static std::string Usage();
};
