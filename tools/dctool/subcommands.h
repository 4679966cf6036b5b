#pragma once
// The subcommands of dctool, one file each. Each takes the arguments that
// follow its name and returns the process's exit status.
#include <string>
#include <vector>

namespace dctool {

using Arguments = std::vector<std::string>;

int asm_command(const Arguments& arguments);
int dis_command(const Arguments& arguments);
int bind_command(const Arguments& arguments);
int send_command(const Arguments& arguments);
int receive_command(const Arguments& arguments);
int collect_command(const Arguments& arguments);
int lsp_command(const Arguments& arguments);

}  // namespace dctool
