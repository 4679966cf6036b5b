#pragma once
// The display shown under a failed expectation: the framed rows and the
// snapshot's cursor line, with beside them what the expectation is about.
//   expect-screen      the expected block, each differing row marked <
//   expect-highlight   the highlighted cells as #, the rows it names marked <
//   expect-cursor      the cell of the cursor shown as _, the rows it names marked <
#include <string>

#include "platform/terminal.h"
#include "sim/script/expectation.h"

std::string failure_display(const Terminal& terminal, const Expectation& expectation);
