// orvell-transfer: re-sends a tester's files and probes a service with the program's own network
// classes. See tools/README.md.
#include "tools/transfer/TransferCommands.h"

int main(int argc, char** argv) {
  TransferCommands commands;
  return commands.Run(std::vector<std::string>(argv + 1, argv + argc));
}
