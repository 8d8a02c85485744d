/*
 * Passes the arguments after the program name to RunCli and returns its status once standard
 * output is flushed.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_run.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = kyrin::cli::RunCli(args, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
    std::cout.flush();
    return status;
}
