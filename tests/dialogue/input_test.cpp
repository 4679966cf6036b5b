#include <gtest/gtest.h>

#include <map>

#include "core/state.h"
#include "dialogue/input.h"
#include "dialogue/snapshot_status.h"
#include "records/tables.h"
#include "support/harness.h"

namespace {

// The index counts from 0 within the first table, while the programs count from 1: field_value(1)
// reads what a program calls 1.2.
std::string field_value(int field = 0) { return Tables[0].fields[field].value; }

// The weights 1 and 3 alternate over the first twelve digits. For 400638133393 they give
// 4+0+0+18+3+24+1+9+3+9+9+9 = 89, so the check digit is 1. With a letter as the twelfth character
// the last 9 drops out, the sum is 80 and the check digit becomes 0.
TEST(IsEan13, Cases) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"4006381333931", 1},
      {"4006381333932", 0},   // wrong check digit
      {"400638133393", 0},    // twelve characters
      {"40063813339310", 0},  // fourteen
      {"", 0},
      {"0000000000000", 1},
      {"9780201379624", 1},
      {"ABCDEFGHIJKL0", 1},   // no digit among the first twelve: they count as 0
      {"40063813339A1", 0},   // a letter counts as 0: the check digit becomes 0
      {"40063813339A0", 1},
      {"400638133393X", 0},   // a letter never passes as the check digit
  };
  for (auto [text, expected] : cases) EXPECT_EQ(is_ean13(text), expected) << text;
}

// The flag is worked out on the code as scanned, not as stored: ten characters of 4006381333931
// still give 1. The expected barcode type has its top bit set. Its low bits equal the script's
// symbology number for 1, 3 and 5, but 4 gives 0x80, 18 gives 0x89 and 20 gives 0x8B, so the
// number is mapped, not copied.
TEST(InputScan, StoresTheCodeInEveryFieldTypeCutToTheWidth) {
  struct Case {
    const char* field;
    std::string code;
    uint8_t symbology;
    std::string stored;
    uint8_t flags;
    uint8_t barcode_type;
  } const cases[] = {
      {"ALPHA, 0, 13", "4006381333931", 18, "4006381333931", 1, 0x89},
      {"ALPHA, 0, 10", "4006381333931", 4, "4006381333", 1, 0x80},
      {"NUMERIC, 0, 5, 0", "4006381333931", 5, "40063", 1, 0x85},
      {"CONST, 0, \"abc\"", "4006381333932", 1, "400", 0, 0x81},
      {"DATE, 0", "ABCDEFGHIJKL0", 0, "ABCDEFGHIJ", 1, 0x80},
      {"TIME, 0", "1x", 20, "1x", 0, 0x8B},
      {"ALPHA, 0, 39", std::string(60, 's'), 3, std::string(39, 's'), 0, 0x83},
  };
  for (const Case& c : cases) {
    Harness h;
    // WAITKEY after the INPUT holds the screen, so that snapshot 2 still shows the scanned value
    // in row 1.
    h.write_source(std::string("DATADEF\nFIELD ") + c.field + "\nINPUT 0, 1, SCANNER, 1.1\nWAITKEY\n");
    const RunResult r = h.run("scan " + c.code + " " + std::to_string(c.symbology) + "\nENTER");
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ResultCode, 254);
    EXPECT_EQ(field_value(), c.stored);
    EXPECT_EQ(InputFlags, c.flags);
    EXPECT_EQ(BarcodeType, c.barcode_type);
    // A row has 16 columns: shorter values are padded with blanks, and of the 39 stored characters
    // of the last case just the first 16 are compared.
    EXPECT_EQ(r.rows(2)[1], (c.stored + std::string(16, ' ')).substr(0, 16));
  }
}

// A scanned code wider than the field: blanked, cut, shown; the check on the whole code.
TEST(InputScan, ShowsTheCutCodeAndKeepsTheFlagOfTheWholeCode) {
  Harness h;
  h.write_source(R"(
    TEXT 0, 2, "################"
    DATADEF
    FIELD ALPHA, 0, 10 = "old value"
    INPUT 3, 2, KEYPAD|SCANNER, 1.1
    WAITKEY
  )");
  const RunResult r = h.run("scan 9780201379624\nENTER");
  // The field is 10 wide and starts at column 3, so INPUT blanks columns 3 to 12 and leaves the
  // marks on both sides. The cursor stands behind the nine characters of the old value, 3 + 9 =
  // 12.
  EXPECT_EQ(r.rows(1)[2], "###old value ###");
  EXPECT_EQ(status_of(r, 1), "cursor 12,2 shown; highlight none; beeps 0");
  EXPECT_EQ(r.rows(2)[2], "###9780201379###");
  EXPECT_EQ(status_of(r, 2), "cursor 13,2 hidden; highlight none; beeps 0");
  // The ten stored characters could not pass the check by themselves, so a 1 here means that the
  // flag came from the whole code.
  EXPECT_EQ(InputFlags, 1);
}

// ENTER gives result 0 and stores the entry, F4 gives 255 and keeps the old value. The flag
// follows the typed text in both cases: the last one abandons a valid code, and the flag is 1
// although "old" stays in the field.
TEST(InputKeypad, AnEntrySetsTheFlagWhateverItsResult) {
  struct Case {
    const char* field;
    const char* script;
    uint8_t result;
    const char* stored;
    uint8_t flags;
  } const cases[] = {
      {"ALPHA, 0, 13 = \"old\"", "type 4006381333931\nENTER", 0, "4006381333931", 1},
      {"ALPHA, 0, 13 = \"old\"", "type 4006381333932\nENTER", 0, "4006381333932", 0},
      {"NUMERIC, 0, 13, 0 = \"7\"", "type 9780201379624\nENTER", 0, "9780201379624", 1},
      {"ALPHA, 0, 13 = \"old\"", "type 4006381333931\nF4", 255, "old", 1},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_source(std::string("DATADEF\nFIELD ") + c.field + "\nINPUT 0, 1, KEYPAD, 1.1\nEND\n");
    h.run(c.script);
    SCOPED_TRACE(c.script);
    EXPECT_EQ(ResultCode, c.result);
    EXPECT_EQ(field_value(), c.stored);
    EXPECT_EQ(InputFlags, c.flags);
  }
}

// A scan first, then a typed entry with the scanner on: its polls found no code.
TEST(InputKeypad, LeavesNoBarcodeType) {
  Harness h;
  h.write_source(R"(
    DATADEF
    FIELD ALPHA, 0, 13
    FIELD NUMERIC, 0, 4, 0
    INPUT 0, 1, SCANNER, 1.1
    INPUT 0, 2, KEYPAD|SCANNER, 1.2
    END
  )");
  h.run("scan 4006381333931 18\ntype 12\nENTER");
  EXPECT_EQ(field_value(0), "4006381333931");
  EXPECT_EQ(field_value(1), "12");
  // The first INPUT took a scan with a valid code, so both the type and the flag must have been
  // reset by the second one for these zeros to hold.
  EXPECT_EQ(BarcodeType, 0);
  EXPECT_EQ(InputFlags, 0);
  EXPECT_EQ(ResultCode, 0);
}

// The result is the key number of the listed key, and the order of the list decides when two
// entries fit: F4 matches both KEY_F4 and KEY_F4_ALT and gives 1 or 7, whichever stands first. The
// list counts until an entry is begun; after that the editor handles F4 and ENTER. Keys that
// neither match nor start an entry beep.
TEST(InputExitKeys, EndTheCommandWithTheFieldUnchanged) {
  struct Case {
    const char* keys;
    const char* mode;
    const char* script;
    uint8_t result;
    const char* stored;
    int beeps;
  } const cases[] = {
      {"KEY_F4, KEY_F4_ALT", "KEYPAD", "F4", 1, "7", 0},
      {"KEY_F4_ALT, KEY_F4", "KEYPAD", "F4", 7, "7", 0},
      {"KEY_ENTER", "KEYPAD", "ENTER", 2, "7", 0},
      {"KEY_F4", "KEYPAD", "type 5\nF4", 255, "7", 0},  // in the editor F4 abandons
      {"", "KEYPAD", "ENTER\nF4\ntype 5\nENTER", 0, "5", 2},
      {"KEY_F1", "SCANNER", "type 5\nENTER\nF1", 4, "7", 2},  // the keypad only for the exit keys
      {"KEY_DOWN", "KEYPAD", "DEBUG\nUP\nDOWN", 11, "7", 2},   // KEY_DEBUG starts nothing here
      {"KEY_CLR, KEY_F2, KEY_F3, KEY_PREV, KEY_NEXT, KEY_UP", "KEYPAD", "NEXT", 9, "7", 0},
  };
  for (const Case& c : cases) {
    Harness h;
    // An empty keys string yields the list "[]", which leaves no exit key: ENTER and F4 then beep
    // until a digit begins the entry.
    h.write_source(std::string("DATADEF\nFIELD NUMERIC, 0, 3, 0 = \"7\"\nINPUT 0, 1, ") + c.mode +
                   ", 1.1, [" + c.keys + "]\nEND\n");
    const RunResult r = h.run(c.script);
    SCOPED_TRACE(c.script);
    EXPECT_EQ(ResultCode, c.result);
    EXPECT_EQ(field_value(), c.stored);
    EXPECT_EQ(beeps_of(r, r.screens.size()), c.beeps);
    EXPECT_EQ(DebugMode, 0);
  }
}

TEST(InputExitKeys, KeyNumbersAboveElevenNeverMatch) {
  Harness h;
  // INPUT 0,1, KEYPAD, 1.1, [12, 0x89]: neither is a key number of a key
  h.write_source("DATADEF\nFIELD ALPHA, 0, 5\nDB 6, 0, 1, 1, 1, 1, 12, 0x89, 0\nEND\n");
  // F4 and F3 match nothing and beep, then the letter begins an entry that ENTER ends with 0.
  // Snapshot 3 lies just before the letter, so it holds exactly those two beeps.
  const RunResult r = h.run("F4\nF3\ntype a\nENTER");
  EXPECT_EQ(ResultCode, 0);
  EXPECT_EQ(beeps_of(r, 3), 2);
}

// The first key starts the entry only when it is one the field takes: letters from A to Z and a to z.
TEST(InputKeypad, TheKeysThatStartAnAlphanumericEntry) {
  const struct {
    char first;
    bool starts;
  } cases[] = {{'A', true}, {'Z', true}, {'a', true}, {'z', true}, {'0', true}, {'9', true},
               {'@', false}, {'[', false}, {'`', false}, {'{', false}, {'/', false}, {':', false}};
  for (const auto& c : cases) {
    Harness h;
    h.write_source("DATADEF\nFIELD ALPHA, 0, 5\nINPUT 0, 1, KEYPAD, 1.1, [KEY_F4]\nEND\n");
    const RunResult r = h.run(std::string("key ") + std::to_string(static_cast<int>(c.first)) + "\ntype 7\nENTER\nF4");
    SCOPED_TRACE(c.first);
    EXPECT_EQ(field_value(), c.starts ? std::string(1, c.first) + "7" : "7");
    EXPECT_EQ(beeps_of(r, r.screens.size()), c.starts ? 0 : 1);
  }
}

// A value below 1 has no integer digit ("-.5" as typed or as the operations
// write it): its sign is kept in the field, on the screen and through the
// record line, with the sign in front and behind.
TEST(InputKeypad, AValueWithoutIntegerDigitsKeepsItsSign) {
  struct Case {
    const char* format;
    const char* gives;  // the commands that put the value into 1.1
    const char* keys;
    const char* shown;   // TEXT and INPUT show the field in format 0
    const char* stored;  // after PUTDATA has written and read it back
  } const cases[] = {
      {"0", "INPUT 0, 1, KEYPAD, 1.1", "type -.5\nENTER", "-0.5", "-0.5"},
      {"0", "SET 1.1 = \"-.5\"", "", "-0.5", "-0.5"},
      {"0", "SET 1.1 = \"0\"\nSET 1.1 - \"0.5\"", "", "-0.5", "-0.5"},
      {"FORMAT_SIGN_AFTER", "INPUT 0, 1, KEYPAD, 1.1", "type -.5\nENTER", "-0.5", "-0.5"},
      {"FORMAT_SIGN_AFTER", "SET 1.1 = \".5-\"", "", "-0.5", "-0.5"},
      {"FORMAT_SIGN_AFTER", "SET 1.1 = \"0\"\nSET 1.1 - \"0.5\"", "", "-0.5", "-0.5"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_source(std::string("DATADEF\nFIELD NUMERIC, ") + c.format + ", -2, 1\n" + c.gives +
                   "\nTEXT 0, 0, 1.1\nPUTDATA 1\nWAITKEY\nEND\n");
    const RunResult r = h.run(std::string(c.keys) + "\nexpect-row 0 " + c.shown + "\nENTER\nENTER");
    EXPECT_EQ(r.code, 0) << c.format << " " << c.gives << ": " << r.end_reason;
    EXPECT_EQ(field_value(), c.stored) << c.format << " " << c.gives;
  }
}

// Every symbology code the scanner names, and the first past them.
TEST(InputScan, BarcodeTypeOfEachSymbologyCode) {
  Harness h;
  h.write_source("DATADEF\nFIELD ALPHA, 0, 13\nagain: INPUT 0, 0, SCANNER, 1.1, [KEY_F4]\n"
                 "IF RESULT == KEY_F4 GOTO done\nWAITKEY\nGOTO again\ndone: END\n");
  const std::map<int, int> own = {{1, 0x81}, {2, 0x82}, {3, 0x83}, {5, 0x85}, {6, 0x86},
                                  {7, 0x87}, {17, 0x88}, {18, 0x89}, {19, 0x8A}, {20, 0x8B}};
  std::string script;
  for (int code = 0; code <= 33; ++code) {
    const auto type = own.find(code);
    script += "scan 4006381333931 " + std::to_string(code) + "\nexpect-barcode " +
              std::to_string(type == own.end() ? 0x80 : type->second) + "\nENTER\n";
  }
  const RunResult r = h.run(script + "F4\nENTER\n");
  EXPECT_EQ(r.code, 0) << r.end_reason;
}

TEST(InputKeypad, OnlyNumericAndAlphanumericFieldsTakeTyping) {
  for (const char* field : {"CONST, 0, \"abc\"", "DATE, 0", "TIME, 0"}) {
    Harness h;
    h.write_source(std::string("DATADEF\nFIELD ") + field + "\nINPUT 0, 1, KEYPAD, 1.1, [KEY_F4]\nEND\n");
    // Both typed characters are refused with a beep each and open no editor. That is why F4 still
    // acts as the exit key and gives 1, not the 255 of an abandoned entry.
    const RunResult r = h.run("type 1a\nF4");
    SCOPED_TRACE(field);
    EXPECT_EQ(ResultCode, 1);
    EXPECT_EQ(beeps_of(r, r.screens.size()), 2);
  }
}

// Stored values are shown as they are: a date is not brought up to date.
TEST(InputKeypad, ShowsTheStoredValueAndAgainAfterAbandon) {
  Harness h;
  // Set before the run, so that the time the field is filled with is known.
  h.clock = "2024-03-07T14:05:09";
  h.write_source(R"(
    DATADEF
    FIELD NUMERIC, 0, 5, 2 = "3.5"
    FIELD TIME, TIME_SECONDS
    INPUT 0, 2, SCANNER, 1.2
    INPUT 0, 3, SCANNER, 1.2, [KEY_F4]
    INPUT 0, 1, KEYPAD, 1.1
    WAITKEY
  )");
  // The two typed digits take snapshots 3 and 4. Snapshot 5 shows the full entry before F4, and
  // snapshot 6 the field value put back after it.
  const RunResult r = h.run("scan 1x\nF4\ntype 12\nF4\nENTER");
  EXPECT_EQ(r.rows(1)[2], "14:05:09        ");
  EXPECT_EQ(r.rows(2)[3], "1x              ");
  // Written as 3.5 in the source, the value is shown with the two decimals of its field.
  EXPECT_EQ(r.rows(3)[1], "3.50            ");
  EXPECT_EQ(r.rows(5)[1], "12              ");
  EXPECT_EQ(r.rows(6)[1], "3.50            ");
  EXPECT_EQ(ResultCode, 255);
}

// The mode is switched only where the field is ALPHA and the keypad takes part; an entry from the
// scanner or an exit key must still switch it off. With the setting at "no" the switching on is
// left out, but the call at the end is made all the same.
TEST(InputAlphaKeyboard, OnForAlphanumericKeypadEntryAndOffAtTheEnd) {
  struct Case {
    const char* source;
    const char* script;
    const char* log;  // the alphanumeric mode calls in order, "+" on and "-" off
  } const cases[] = {
      {"FIELD ALPHA, 0, 5\nINPUT 0, 1, KEYPAD, 1.1", "type ab\nENTER", "+-"},
      {"FIELD ALPHA, 0, 5\nINPUT 0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]", "F4", "+-"},
      {"FIELD ALPHA, 0, 5\nINPUT 0, 1, KEYPAD|SCANNER, 1.1", "scan 12", "+-"},
      {"FIELD ALPHA, 0, 5\nINPUT 0, 1, SCANNER, 1.1", "scan 12", ""},
      {"FIELD NUMERIC, 0, 3, 0\nINPUT 0, 1, KEYPAD, 1.1", "type 1\nENTER", ""},
      {"FIELD ALPHA, 0, 5\nCONFIG CONFIG_ALPHA_KEYBOARD, \"no\"\nINPUT 0, 1, KEYPAD, 1.1", "type ab\nENTER",
       "-"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_source(std::string("DATADEF\n") + c.source + "\nEND\n");
    const RunResult r = h.run(c.script);
    SCOPED_TRACE(c.source);
    std::string calls;
    // The searched text is 21 characters long, so at + 21 is where the call's last argument
    // starts. Comparing it together with the line end accepts exactly 0x01 as "on"; another value
    // counts as "off".
    for (size_t at = r.fw_log.find("fw_setting 0x05 0x05 "); at != std::string::npos;
         at = r.fw_log.find("fw_setting 0x05 0x05 ", at + 1))
      calls += r.fw_log.compare(at + 21, 5, "0x01\n") == 0 ? "+" : "-";
    EXPECT_EQ(calls, c.log);
  }
}

// The keypad's mode is switched on before the scanner and off after the editor.
TEST(InputAlphaKeyboard, StaysOnThroughTheEditor) {
  Harness h;
  h.write_source("DATADEF\nFIELD ALPHA, 0, 5\nINPUT 0, 1, KEYPAD|SCANNER, 1.1\nEND\n");
  const RunResult r = h.run("type ab\nENTER");
  const size_t on = r.fw_log.find("fw_setting 0x05 0x05 0x01");
  const size_t scanner_on = r.fw_log.find("fw_scanner_enable 0x01");
  const size_t scanner_off = r.fw_log.find("fw_scanner_enable 0x00");
  const size_t hints = r.fw_log.find("fw_set_cursor 0x0c 0x07");  // the editor's F4 hint
  const size_t off = r.fw_log.find("fw_setting 0x05 0x05 0x00");
  // One check is enough for five searches: npos is the largest size_t, so once off is found, the
  // chain of less-than checks below fails if an earlier call is missing.
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(on, scanner_on);
  EXPECT_LT(scanner_on, scanner_off);
  EXPECT_LT(scanner_off, hints);
  EXPECT_LT(hints, off);
}

TEST(InputTrace, ShowsTheCommandAndItsResult) {
  Harness h;
  h.write_source("DATADEF\nFIELD ALPHA, 0, 13\nDEBUG\nINPUT 0, 3, SCANNER, 1.1, [KEY_F4]\n"
                 "INPUT 0, 3, SCANNER, 1.1, [KEY_F4]\nEND\n");
  // Debugging ON, the command trace, the scan, INPUT's own wait; again with F4
  const RunResult r = h.run("ENTER\nENTER\nscan 4006381333931\nENTER\nENTER\nF4\nENTER");
  EXPECT_EQ(r.rows(3)[0], "INPUT           ");
  EXPECT_EQ(r.rows(4)[0], "INPUT 254       ");
  EXPECT_EQ(r.rows(4)[1], "4006381333931   ");
  EXPECT_EQ(r.rows(7)[0], "INPUT 1         ");
  // Field 1.1 still holds the scanned code at this point, but the command ended on an exit key,
  // and the trace shows no value for it.
  EXPECT_EQ(r.rows(7)[1], "                ");
}

TEST(Input, AWaitThatNothingCanEndEndsWithTheScript) {
  Harness h;
  // Mode 0 takes neither keypad nor scanner and no exit key is listed, so the run has to end with
  // code 3 instead of waiting on.
  h.write_source("DATADEF\nFIELD ALPHA, 0, 5\nINPUT 0, 1, 0, 1.1\nEND\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.end_reason.find("does not take"), std::string::npos) << r.end_reason;
}

// A reference that names no field still waits, ends on its exit keys and
// takes a scan, storing it nowhere.
TEST(Input, AReferenceToNoFieldStoresNothing) {
  Harness h;
  // The bytes are laid out as in the key number test above: position 0,1, mode 3 for keypad and
  // scanner, reference 11.1, exit key 1 (F4) and the closing 0. Two commands are needed, as the
  // scan ends the first and F4 the second.
  h.write_source("DB 6, 0, 1, 3, 11, 1, 1, 0\nDB 6, 0, 1, 3, 11, 1, 1, 0\nEND\n");
  h.run("scan 4006381333931\nF4");
  EXPECT_EQ(ResultCode, 1);
  EXPECT_EQ(InputFlags, 0);
  // An empty first field in each table shows that the scanned code did not land in a wrong place.
  for (const RecordTable& t : Tables) EXPECT_EQ(t.fields[0].value[0], 0);
}

// The program the terminal is for: article numbers by scan or keypad,
// quantities through the number editor, until F4.
TEST(Input, CaptureProgram) {
  Harness h;
  h.write_source(R"(
            DATADEF
            FIELD ALPHA, 0, 13
            FIELD NUMERIC, 0, 4, 0
    loop:   CLEAR
            TEXT 0, 0, "Article"
            INPUT 0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]
            IF RESULT == KEY_F4 GOTO done
            IF FLAGS & FLAG_EAN13 GOTO count
            TEXT 0, 5, "no EAN"
    count:  TEXT 0, 2, "Quantity"
            INPUT 0, 3, KEYPAD, 1.2, [KEY_F4]
            IF RESULT == KEY_F4 GOTO done
            GOTO loop
    done:   END
  )");
  // Snapshot 2 is the first quantity prompt, 5 the second article prompt, 9 the second quantity
  // prompt and 11 the third article prompt, where F4 leaves the loop. The last ENTER answers the
  // end of the program.
  const RunResult r = h.run("scan 4006381333931 18\ntype 12\nENTER\n"
                            "type A17\nENTER\ntype 3\nENTER\nF4\nENTER");
  ASSERT_EQ(r.code, 0);
  const std::vector<std::string> first_quantity = {
      "Article         ", "4006381333931   ", "Quantity        ", "0               ",
      "                ", "                ", "                ", "                "};
  // The quantity field has no value yet and is shown as 0.
  EXPECT_EQ(r.rows(2), first_quantity);
  EXPECT_EQ(r.rows(4)[3], "12              ");
  EXPECT_EQ(r.rows(5)[1], "4006381333931   ");  // the next article shows the last one first
  EXPECT_EQ(r.rows(6)[1], "A               ");
  EXPECT_EQ(r.rows(9)[1], "A17             ");
  EXPECT_EQ(r.rows(9)[3], "12              ");
  // A17 fails the article number check, so the jump to count is not taken and the note is drawn.
  // After the valid scan the same row stayed blank.
  EXPECT_EQ(r.rows(9)[5], "no EAN          ");
  EXPECT_EQ(r.rows(11)[1], "A17             ");
  EXPECT_EQ(field_value(0), "A17");
  EXPECT_EQ(field_value(1), "3");
  EXPECT_EQ(ResultCode, 1);
}

}  // namespace
