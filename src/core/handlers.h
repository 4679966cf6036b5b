#pragma once
// The command handlers. Each takes no arguments: it reads its operands at pc
// and leaves pc on the next opcode.

void handle_goto();       // core/control.cpp
void handle_clear();
void handle_waitkey();
void handle_beep();
void handle_debug();
void handle_if();         // core/condition.cpp
void handle_text();       // dialogue/text.cpp
void handle_menu();       // dialogue/menu.cpp
void handle_inkey();
void handle_input();      // dialogue/input.cpp
void handle_datadef();    // records/datadef.cpp
void handle_set();        // records/set_filter.cpp
void handle_filter();
void handle_putdata();    // records/record_line.cpp
void handle_storedata();
void handle_delete();     // records/record_file.cpp
void handle_load();
void handle_store();
void handle_lookupv();    // records/search.cpp
void handle_find();
void handle_send();       // serial/transfer.cpp
void handle_receive();
void handle_config();     // serial/config.cpp
