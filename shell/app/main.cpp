/*
 * Hands argv unchanged to runProgram and returns its exit code.
 */
#include "shell/app/Program.h"

int main(int argc, char** argv) {
    return fr::runProgram(argc, argv);
}
