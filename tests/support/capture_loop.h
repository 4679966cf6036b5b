#pragma once
// The loop at the heart of the capture programs the tests run: an article
// from the keypad or the scanner into 1.1 (KEY_F4 leaves for the label given),
// then a second value typed into 1.3.
#include <string>

inline std::string capture_loop(const std::string& second_prompt, const std::string& leave) {
  return "next:   CLEAR\n"
         "        TEXT    0, 0, \"Article:\"\n"
         "        INPUT   0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]\n"
         "        IF      RESULT == KEY_F4 GOTO " + leave + "\n"
         "        TEXT    0, 2, \"" + second_prompt + "\"\n"
         "        INPUT   0, 3, KEYPAD, 1.3\n";
}
