/*
 * Runs short CONFIG programs through the Harness and checks what they leave in the global Settings
 * block and in the firmware log. The log helper turns a run into a list of line bytes, so a test
 * can compare the stored value with what reached the hardware. Settings is shared by the runs of
 * the process, so a case reads it after its own run and before the next one starts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/program_area.h"
#include "support/harness.h"

namespace {

// The fw_serial_init bytes of a run, in order.
std::vector<std::string> line_configurations(const RunResult& r) {
  std::vector<std::string> bytes;
  // The searched text is 15 characters long, and the four after it are the printed byte, such as
  // 0x81. An empty list means the line was not configured.
  for (size_t at = r.fw_log.find("fw_serial_init "); at != std::string::npos;
       at = r.fw_log.find("fw_serial_init ", at + 1))
    bytes.push_back(r.fw_log.substr(at + 15, 4));
  return bytes;
}

RunResult run_program(Harness& h, const std::string& source) {
  h.write_source(source + "\nEND\n");
  return h.run("ENTER");
}

TEST(Config, BaudRateConfiguresTheLineAtOnceAndKeepsItAtShutdown) {
  struct Case {
    const char* text;
    int32_t rate;
    const char* byte;
  };
  const Case cases[] = {
      {"19200", 19200, "0x81"},  // in the table
      {"100", 100, "0x71"},      // stored as given, run at 9600
      {"abc", 0, "0x71"},        // no digits give 0
  };
  for (const Case& c : cases) {
    Harness h;
    const RunResult r = run_program(h, std::string("CONFIG CONFIG_BAUD_RATE, \"") + c.text + "\"");
    ASSERT_EQ(r.code, 0) << c.text;
    EXPECT_EQ(Settings.BaudRate, c.rate) << c.text;
    EXPECT_EQ(Settings.BaudRateSet, 1) << c.text;
    // One byte comes from CONFIG itself and the equal one from shutdown, which uses 0x91 when no
    // rate was set.
    EXPECT_EQ(line_configurations(r), (std::vector<std::string>{c.byte, c.byte})) << c.text;
  }
}

TEST(Config, ProtocolSetsChecksumAndEscapesTogether) {
  struct Case {
    const char* text;
    uint16_t use_checksum;
    int16_t mode;
  };
  // The mode keeps the low 16 bits, so 65537 (0x10001) acts as 1. The checksum is on for mode 1
  // alone among these.
  const Case cases[] = {{"1", 1, 1}, {"2", 0, 2}, {"0", 0, 0}, {"65537", 1, 1}, {"-3", 0, -3}};
  for (const Case& c : cases) {
    Harness h;
    ASSERT_EQ(run_program(h, std::string("CONFIG CONFIG_PROTOCOL, \"") + c.text + "\"").code, 0);
    EXPECT_EQ(Settings.UseChecksum, c.use_checksum) << c.text;
    EXPECT_EQ(Settings.ProtocolMode, c.mode) << c.text;
  }
}

TEST(Config, Option3StoresItsValue) {
  Harness h;
  ASSERT_EQ(run_program(h, "CONFIG CONFIG_OPTION3, \"-7x\"").code, 0);
  EXPECT_EQ(Settings.Option3Value, -7);
  EXPECT_EQ(Settings.Option3Set, 1);
}

TEST(Config, AlphaKeyboardTakesYesAndNoWords) {
  // A yes is tested after a no, since the setting starts as yes.
  for (const char* yes : {"Ja", "true", "wahr", "yes", "1", "On", "oN", "Y"}) {
    Harness h;
    ASSERT_EQ(run_program(h, std::string("CONFIG CONFIG_ALPHA_KEYBOARD, \"0\"\nCONFIG CONFIG_ALPHA_KEYBOARD, \"") +
                                 yes + "\"").code, 0);
    EXPECT_EQ(Settings.AlphaKeyboard, 1) << yes;
  }
  // "One" and "O" show that starting like "On" is not enough, and " yes" that a leading blank is
  // not skipped.
  for (const char* no : {"One", "Off", "no", "0", "", "O", "nein", " yes"}) {
    Harness h;
    ASSERT_EQ(run_program(h, std::string("CONFIG CONFIG_ALPHA_KEYBOARD, \"") + no + "\"").code, 0);
    EXPECT_EQ(Settings.AlphaKeyboard, 0) << no;
  }
}

TEST(Config, FirmwareSwitchIsOnForAnyValueButZero) {
  Harness h;
  const RunResult r = run_program(h, "CONFIG CONFIG_FIRMWARE_SWITCH, \"-1\"\nCONFIG CONFIG_FIRMWARE_SWITCH, \"0\"\n"
                                     "CONFIG CONFIG_FIRMWARE_SWITCH, \"65536\"");
  ASSERT_EQ(r.code, 0);
  // Start-up, -1, 0, 65536 (low 16 bits 0), then shutdown.
  std::string switches;
  // The searched text takes 16 characters, and three more skip "0x0", which leaves the last hex
  // digit: 1 for 0x01.
  for (size_t at = r.fw_log.find("fw_setting 0x00 "); at != std::string::npos;
       at = r.fw_log.find("fw_setting 0x00 ", at + 1))
    switches += r.fw_log.substr(at + 19, 1);
  EXPECT_EQ(switches, "11000");
  EXPECT_EQ(Settings.FirmwareSwitch, 0);
}

TEST(Config, StatusTextKeepsEightCharactersPaddedWithNuls) {
  struct Case {
    const char* text;
    char expected[9];
  };
  const Case cases[] = {
      {"ABCDEFGHIJKL", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0}},
      {"XYZ", {'X', 'Y', 'Z', 0, 0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Harness h;
    // The end of the program sets a status text of its own, so the run stops
    // at a key wait before it.
    h.write_source(std::string("CONFIG CONFIG_STATUS_TEXT, \"") + c.text + "\"\nWAITKEY\nEND\n");
    // The empty script gives WAITKEY no key, and the run stops there with code 3.
    ASSERT_EQ(h.run("").code, 3);
    EXPECT_EQ(std::memcmp(Settings.StatusText, c.expected, 9), 0) << c.text;
  }
}

TEST(Config, OtherSubCodesChangeNothingButSkipTheirText) {
  reset_program_image();
  // The snapshot must follow the reset, because earlier tests leave their own values in Settings.
  const SettingsBlock defaults = Settings;
  Harness h;
  // Each CONFIG text runs to its 00, and the third is empty. The BEEP counts once only if the
  // texts were stepped over exactly.
  h.write_macro(program_bytes("10 00 '19200' 00 10 07 'x' 00 10 FF 00 12 FF"));  // CONFIG 0, 7, 255; BEEP
  const RunResult r = h.run("ENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.screens.back().find("beeps 1"), std::string::npos);
  SettingsBlock after = Settings;
  // The end of the program sets the status text and shutdown the switch.
  std::memcpy(after.StatusText, defaults.StatusText, sizeof after.StatusText);
  after.FirmwareSwitch = defaults.FirmwareSwitch;
  EXPECT_EQ(std::memcmp(&after, &defaults, sizeof defaults), 0);
  EXPECT_EQ(line_configurations(r), std::vector<std::string>{"0x91"});
}

}  // namespace
