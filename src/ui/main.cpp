/*
 * Hands the command line to RunProgram, whose result becomes the exit code.
 */
#include "ui/entry.h"

int main(int argc, char** argv) {
    return kyrin::RunProgram(argc, argv);
}
