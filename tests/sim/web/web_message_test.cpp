/*
 * Feeds JSON texts to read_web_message and checks either the message that comes out or the exact
 * reason for refusing it. One WebMessage serves all kinds: a press fills the code, while host,
 * scan and clock fill the text, and fields a kind does not use stay 0 or empty. Failure is an
 * empty optional plus an error string set by the call. needs_keys then tells which messages are
 * reserved for the one who holds the keys.
 */
#include <gtest/gtest.h>

#include "sim/web/web_message.h"

namespace {

using Kind = WebMessage::Kind;

TEST(WebMessage, ReadsEachKindIntoWhatTheTerminalTakes) {
  struct Case {
    const char* text;
    Kind kind;
    uint8_t code;
    const char* bytes;
    uint8_t symbology;
  };
  // The order of the members does not matter and unknown ones such as extra are passed over. A
  // scan is decoded twice: JSON turns \\x1D into \x1D, and that becomes the single byte 0x1D. The
  // expected literal is split after \x1D because C++ would otherwise read the 01 as more hex
  // digits.
  const Case cases[] = {
      {R"({"v":1,"t":"press","key":"ENTER"})", Kind::Press, 0x0D, "", 0},
      {R"({"v":1,"t":"press","key":"F4"})", Kind::Press, 0x89, "", 0},
      {R"({"v":1,"t":"press","key":"7"})", Kind::Press, '7', "", 0},
      {R"({"v":1,"t":"press","key":" "})", Kind::Press, ' ', "", 0},
      {R"({"t":"host","key":"M-1","v":1})", Kind::HostKey, 0, "M-1", 0},
      {R"({"v":1,"t":"host","key":"PgDn"})", Kind::HostKey, 0, "PgDn", 0},
      {R"({"v":1,"t":"scan","code":"4006381333931","symbology":18})", Kind::Scan, 0, "4006381333931", 18},
      {R"({"v":1,"t":"scan","code":"]C1\\x1D01"})", Kind::Scan, 0, "]C1\x1D" "01", 0},
      {R"({"v":1,"t":"clock","change":"+1d12h"})", Kind::Clock, 0, "+1d12h", 0},
      {R"({"v":1,"t":"take"})", Kind::Take, 0, "", 0},
      {R"({"v":1,"t":"off","extra":[1,2]})", Kind::SwitchOff, 0, "", 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<WebMessage> message = read_web_message(c.text, error);
    ASSERT_TRUE(message) << c.text << ": " << error;
    EXPECT_EQ(message->kind, c.kind) << c.text;
    EXPECT_EQ(message->code, c.code) << c.text;
    EXPECT_EQ(message->text, c.bytes) << c.text;
    EXPECT_EQ(message->symbology, c.symbology) << c.text;
  }
}

TEST(WebMessage, RefusesWhatIsNoMessageOfTheProtocol) {
  // Limits are tried one step beyond: 128 digits, 41 characters, symbology 256. \x takes exactly
  // two digits, so 12\x0034 holds a zero byte before the 34 and is refused. The last text is not
  // valid JSON either, yet the answer is about its length, so the size is checked before the
  // parsing.
  const std::pair<std::string, const char*> cases[] = {
      {"", "a message is a JSON object"},
      {"[1]", "a message is a JSON object"},
      {R"({"v":1,"t":"press","key":"1")", "a message is a JSON object"},
      {R"({"t":"press","key":"1"})", "protocol version 1 expected"},
      {R"({"v":"1","t":"press","key":"1"})", "protocol version 1 expected"},
      {R"({"v":2,"t":"press","key":"1"})", "protocol version 1 expected"},
      {R"({"v":1})", "unknown message type"},
      {R"({"v":1,"t":"PRESS","key":"1"})", "unknown message type"},
      {R"({"v":1,"t":"press"})", "press needs a key"},
      {R"({"v":1,"t":"press","key":7})", "press needs a key"},
      {R"({"v":1,"t":"press","key":"ENTERX"})", "no terminal key 'ENTERX'"},
      {R"({"v":1,"t":"press","key":"\u0007"})", "no terminal key '\a'"},
      {R"({"v":1,"t":"press","key":"é"})", "no terminal key 'é'"},
      {R"({"v":1,"t":"host","key":"Hyper"})", "host needs a key by its key map name"},
      {R"({"v":1,"t":"host","key":"F13"})", "host needs a key by its key map name"},
      {R"({"v":1,"t":"scan","code":""})", "scan needs a code (\\xHH for any byte)"},
      {R"({"v":1,"t":"scan","code":"\\xZZ"})", "scan needs a code (\\xHH for any byte)"},
      {R"({"v":1,"t":"scan","code":"12\\x0034"})", "a scanned code has 1 to 127 bytes, none of them 0"},
      {R"({"v":1,"t":"scan","code":")" + std::string(128, '9') + "\"}",
       "a scanned code has 1 to 127 bytes, none of them 0"},
      {R"({"v":1,"t":"scan","code":"1","symbology":256})", "symbology must be a number from 0 to 255"},
      {R"({"v":1,"t":"scan","code":"1","symbology":-1})", "symbology must be a number from 0 to 255"},
      {R"({"v":1,"t":"scan","code":"1","symbology":1.5})", "symbology must be a number from 0 to 255"},
      {R"({"v":1,"t":"clock","change":")" + std::string(41, '1') + "\"}",
       "clock needs a change of at most 40 characters"},
      {R"({"v":1,"t":"take",)" + std::string(kMaxWebMessage, ' ') + "}", "message longer than 1024 bytes"},
  };
  for (const auto& [text, why] : cases) {
    std::string error;
    EXPECT_FALSE(read_web_message(text, error)) << text;
    EXPECT_EQ(error, why) << text;
  }
}

// The other side of the limits refused above: 127 bytes of code and 40 characters of change are
// still accepted.
TEST(WebMessage, TheLongestCodeAndChangeStillGo) {
  std::string error;
  const auto scan = read_web_message(R"({"v":1,"t":"scan","code":")" + std::string(127, '9') + "\"}", error);
  ASSERT_TRUE(scan) << error;
  EXPECT_EQ(scan->text.size(), 127u);
  const auto clock = read_web_message(R"({"v":1,"t":"clock","change":")" + std::string(40, '1') + "\"}", error);
  ASSERT_TRUE(clock) << error;
}

// Taking the keys has to be open to someone without them, or they could never change hands. The
// texts must be valid messages, since each result is used without checking it first.
TEST(WebMessage, OnlyTakingTheKeysIsOpenToAWatcher) {
  std::string error;
  EXPECT_FALSE(read_web_message(R"({"v":1,"t":"take"})", error)->needs_keys());
  for (const char* text : {R"({"v":1,"t":"press","key":"1"})", R"({"v":1,"t":"off"})",
                           R"({"v":1,"t":"clock","change":"host"})", R"({"v":1,"t":"scan","code":"1"})"})
    EXPECT_TRUE(read_web_message(text, error)->needs_keys()) << text;
}

}  // namespace
