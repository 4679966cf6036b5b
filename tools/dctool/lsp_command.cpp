// dctool lsp: the language server for editors, over standard input and output.
#include <iostream>

#include "dctool/subcommands.h"
#include "lsp/server.h"

namespace dctool {

namespace {

constexpr const char* kLspUsage =
    "usage: dctool lsp\n"
    "\n"
    "Runs the language server for macro source (.dcm) on standard input and\n"
    "output, as an editor starts it: diagnostics with the assembler's errors and\n"
    "warnings, hover, go to definition, references, symbols, completion, rename\n"
    "and formatting. docs/editors.md says how to set up each editor.\n"
    "\n"
    "  -h, --help   show this text\n";

}  // namespace

int lsp_command(const Arguments& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "-h" || argument == "--help") {
      std::cout << kLspUsage;
      return 0;
    }
    // Editors may pass --stdio; it is the only transport.
    if (argument == "--stdio") continue;
    std::cerr << "dctool lsp: unknown argument " << argument << "\n" << kLspUsage;
    return 2;
  }
  std::ios::sync_with_stdio(false);
  return lsp::run_server(*std::cin.rdbuf(), std::cout, std::cerr);
}

}  // namespace dctool
