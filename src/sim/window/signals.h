#pragma once
// The user's terminal is given back on every way out of the process: a
// signal that ends it (the handler restores, then lets the signal take its
// course), exit() and the runtime's own end.

// restore must be safe to call more than once.
void restore_terminal_on_exit(void (*restore)());
