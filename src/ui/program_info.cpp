/*
 * Answers command-line requests for information with text alone. AnswerInformationRequest scans
 * the arguments and writes the matching text to the caller's stream, while the two text functions
 * just build strings and keep no state.
 */
#include "ui/program_info.h"

#include "kyrin_version.h"

namespace kyrin {

// The raw string is printed exactly as laid out here, spaces and line breaks included, and already
// ends with a newline.
std::string EvalHelpText() {
    return R"(Usage: kyrin-eval [--simulate] [QT-OPTION ...]

The evaluation program for the Kyrin27125/Kyrin27120 triaxial inertial sensors: reads the
outputs once or in a loop and draws them as strip charts, configures and calibrates the
sensor, reads and writes any register and logs data to files, over the parallel-port adapter
or the USB-to-SPI card.

Options:
  --simulate             put the built-in simulated sensor behind both adapters (no hardware)
  --render-windows DIR   draw every window on the simulated sensor into PNG files in DIR, then end
  --version              print the version and end
  --help                 show this text

Qt's own options (such as -platform offscreen) are accepted as well.

Files:
  CommPort.cfg           in the current directory: the adapter, the parallel port address and
                         the device model; read at start, written when the program ends
  datalog files          in the program's directory, or in the current directory when that
                         cannot be written
  ~/.config/kyrin-eval/  the port driver's registry file and the USB card IDs (usb-card-ids)
)";
}

std::string EvalVersionText() {
    std::string text = std::string("kyrin-eval ") + ProgramVersion;
    // An empty ProgramCommit leaves out the bracketed part; the test reads its first character, so
    // the pointer must not be null.
    if (*ProgramCommit) text += std::string(" (commit ") + ProgramCommit + ")";
    return text + "\n";
}

// The first match wins: "--version --help" prints only the version. Other arguments are passed
// over without complaint, so "--simulate --help" still prints the help. False means nothing was
// written and the program can start normally.
bool AnswerInformationRequest(int argc, char** argv, std::ostream& out) {
    // Starts at 1 because argv[0] holds the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            out << EvalHelpText();
            return true;
        }
        if (argument == "--version") {
            out << EvalVersionText();
            return true;
        }
    }
    return false;
}

}  // namespace kyrin
