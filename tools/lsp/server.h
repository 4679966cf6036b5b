#pragma once
// The language server on a pair of streams (standard input and output):
// frames in, answers out, until exit or the end of the input.
#include <ostream>
#include <streambuf>

namespace lsp {

// The exit status: 0 after shutdown and exit, 1 otherwise.
int run_server(std::streambuf& input, std::ostream& output, std::ostream& log);

}  // namespace lsp
