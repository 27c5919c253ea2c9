/*
 * Hands the process arguments to runProgram and returns its exit code.
 */
#include "app/launch/program_entry.h"

int main(int argc, char* argv[]) {
    return tovrin::desktop::runProgram(argc, argv);
}
