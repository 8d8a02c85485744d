#pragma once

#include <ostream>
#include <string>

namespace kyrin {

/// What `kyrin-eval --help` prints.
std::string EvalHelpText();

/// What `kyrin-eval --version` prints: the version and, when built from git, the commit.
std::string EvalVersionText();

/// Answers --help and --version: prints the text to `out` and returns true. Runs before any
/// window or device is touched, so both work without a display.
bool AnswerInformationRequest(int argc, char** argv, std::ostream& out);

}  // namespace kyrin
