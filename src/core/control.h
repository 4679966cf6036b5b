#pragma once
#include <cstdint>

// Sets pc to a program offset, with GOTO's trace.
void jump_to(uint16_t target);
