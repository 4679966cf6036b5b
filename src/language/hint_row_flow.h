#pragma once
// The flow warning of the hint row: a screen that writes key hints on row 7
// while text an earlier screen wrote there still stands beside them, on some
// way the program can run (nothing blanked or cleared it on that way). The
// operator sees the two mixed: "↵c=1/type    F4".
#include <functional>
#include <vector>

#include "language/source_warnings.h"

namespace language {

// field_width: the width of a field a TEXT or INPUT shows, 0 when unknown.
std::vector<Problem> find_hint_row_leftovers(const ProgramView& program,
                                             const std::function<int(const Operand&)>& field_width);

}  // namespace language
