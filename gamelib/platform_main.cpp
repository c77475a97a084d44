// The platform's start-up: the process entry hands over to the program's entry function.
#include <string>

#include "gamelib.h"

int main(int argc, char** argv) {
  // The command line is passed on as a GUI entry would see it; the program ignores it.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return RunRailway(nullptr, nullptr, commandLine.data(), 1);
}
