#pragma once
// What the window program's command line asks for before the window system
// starts: the help and the version are answered without it, so that they
// work where there is no display.

namespace StartRequest {

// Whether the arguments after the program's name ask for the help or the
// version ("-h", "--help", "-?", "--help-all", "-v", "--version"). "--" ends
// the options: whatever follows it is a file to open, even "--help".
bool AsksForHelpOrVersion(int argc, const char *const argv[]);

} // namespace StartRequest
