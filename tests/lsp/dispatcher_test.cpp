// The server's answers to messages outside the happy path a client takes:
// the lifecycle out of order, malformed requests, positions in UTF-16.
#include "lsp/dispatcher.h"

#include <gtest/gtest.h>

#include "lsp/requests.h"
#include "lsp/text_positions.h"

namespace {

using lsp::Json;

// Builds a request with an id, which obliges the server to answer. Notifications such as exit have
// no id and are written out in the tests.
Json request(int id, const char* method, Json params = Json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

// Gives the code only when there is exactly one answer and it is an error. Silence, a result or
// several answers all give 0, which differs from the negative codes the tests expect.
int error_code(const std::vector<Json>& answers) {
  if (answers.size() != 1 || !answers[0].contains("error")) return 0;
  return answers[0]["error"]["code"].get<int>();
}

// Brings a server to the state most requests need: initialized first, since requests before that
// are refused, then with one document open. The answers are ignored, and id 1 is used up.
void open(lsp::Dispatcher& server, const std::string& text) {
  server.handle(request(1, "initialize"));
  server.handle({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", "file:///a.dcm"}, {"version", 1}, {"text", text}}}}}});
}

// Parameters for a position in the document that open() creates, so the two addresses must stay
// the same. Line and character count from 0.
Json at(int line, int character) {
  return {{"textDocument", {{"uri", "file:///a.dcm"}}}, {"position", {{"line", line}, {"character", character}}}};
}

// One server goes through its whole life here, so the order of the steps matters: each answer
// depends on what was sent before.
TEST(LspDispatcher, AnswersMessagesOutOfOrderOrMalformedWithTheProtocolsErrors) {
  lsp::Dispatcher server;
  EXPECT_EQ(error_code(server.handle(request(1, "textDocument/hover", at(0, 0)))), -32002);
  // handle_body takes the raw text, where handle takes parsed JSON, so only it can report -32700
  // for text that does not parse.
  EXPECT_EQ(server.handle_body("{not json").at(0)["error"]["code"], -32700);
  EXPECT_EQ(error_code(server.handle(Json::array({1, 2}))), -32600);
  // An array is no valid id. The refused message must not count as the initialize, or the next
  // request would fail as a repeated one.
  EXPECT_EQ(error_code(server.handle({{"jsonrpc", "2.0"}, {"id", Json::array()}, {"method", "initialize"}})), -32600);
  ASSERT_EQ(server.handle(request(2, "initialize")).at(0)["id"], 2);
  EXPECT_EQ(error_code(server.handle(request(3, "initialize"))), -32600);
  EXPECT_EQ(error_code(server.handle(request(4, "workspace/unknown"))), -32601);
  EXPECT_EQ(error_code(server.handle(request(5, "textDocument/hover", at(0, 0)))), -32602) << "not open";
  EXPECT_EQ(error_code(server.handle(request(6, "textDocument/hover", {{"textDocument", 7}}))), -32602);
  // A message with a result and no method is a response, and answering a response would break the
  // protocol.
  EXPECT_TRUE(server.handle({{"jsonrpc", "2.0"}, {"id", 9}, {"result", nullptr}}).empty()) << "a client's answer";
  EXPECT_TRUE(server.handle(request(7, "shutdown")).at(0)["result"].is_null());
  EXPECT_EQ(error_code(server.handle(request(8, "textDocument/hover", at(0, 0)))), -32600) << "after shutdown";
  server.handle({{"jsonrpc", "2.0"}, {"method", "exit"}});
  EXPECT_TRUE(server.exited());
  // Status 0 depends on the shutdown request earlier in this test; the next test leaves it out and
  // expects 1.
  EXPECT_EQ(server.exit_status(), 0);
}

TEST(LspDispatcher, ExitWithoutShutdownEndsWithStatusOne) {
  lsp::Dispatcher server;
  server.handle(request(1, "initialize"));
  server.handle({{"jsonrpc", "2.0"}, {"method", "exit"}});
  EXPECT_EQ(server.exit_status(), 1);
}

TEST(LspDispatcher, CountsPositionsInUtf16Units) {
  // "ä" is two bytes and one unit, "𝄞" four bytes and two units, 0xFF a byte that is no UTF-8.
  const std::string line = "x: \"\xC3\xA4\xF0\x9D\x84\x9E\xFF\" ";
  // Byte columns count from 1 and characters from 0. The "ä" fills columns 5 and 6 and is
  // character 4; "𝄞" fills 7 to 10 and is characters 5 and 6; the stray byte at 11 counts as one
  // unit, character 7.
  EXPECT_EQ(lsp::character_of(line, 5), 4);
  EXPECT_EQ(lsp::character_of(line, 7), 5);
  EXPECT_EQ(lsp::character_of(line, 11), 7);
  EXPECT_EQ(lsp::character_of(line, 12), 8);
  EXPECT_EQ(lsp::column_of(line, 5), 7);
  EXPECT_EQ(lsp::column_of(line, 7), 11);
  // A character past the end gives the column after the last byte, here 14 for a line of 13 bytes.
  EXPECT_EQ(lsp::column_of(line, 100), static_cast<int>(line.size()) + 1);

  lsp::Dispatcher server;
  open(server, "; \xC3\xA4\xC3\xA4\nstart:  GOTO start ; \xC3\xA4\n");
  // Character 14 is the second letter of the word start after GOTO, and the range must begin at
  // 13, the word's first. The label's offset is 0 because the line before it is only a comment.
  const Json hover = server.handle(request(2, "textDocument/hover", at(1, 14))).at(0)["result"];
  EXPECT_EQ(hover["range"]["start"]["character"], 13);
  EXPECT_NE(hover["contents"]["value"].get<std::string>().find("label start: offset 0"), std::string::npos);
}

TEST(LspDispatcher, AWarningsNameBecomesItsCode) {
  struct Case {
    const char* text;
    const char* message;
    const char* name;
  } cases[] = {
      {"label 'x' is never used [-Wunused-label]", "label 'x' is never used", "-Wunused-label"},
      {"label 'x' is never used", "label 'x' is never used", ""},
      {"a text \"[-W not a name]\"", "a text \"[-W not a name]\"", ""},
  };
  // A name is split off only when the text ends with it in brackets; the space before the bracket
  // goes too. In the last row the bracket is inside quotes, so the text stays whole and the name
  // is empty.
  for (const Case& c : cases) {
    auto [message, name] = lsp::split_warning_name(c.text);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
