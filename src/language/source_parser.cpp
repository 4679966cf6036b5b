/*
 * Turns one line of macro source into a ParsedLine: parse_line has the lexer split the text, then
 * a Parser for that single line descends through the tokens by recursion and builds a Statement.
 * The parser holds one read position, which moves forward without backtracking; decisions are made
 * by looking at the current token and at times the next. Names resolve against the language's own
 * tables and the caller's EQU constants. The first mistake throws a ParseError, which parse_line
 * turns into a reported problem, so a line yields at most one error, and its labels survive the
 * failure.
 */
#include "language/source_parser.h"

#include "language/command_usage.h"
#include "language/constant_names.h"
#include "language/name_suggestion.h"
#include "language/source_lexer.h"

namespace language {

namespace cl = command_layout;

namespace {

// Thrown by Parser::fail and caught in parse_line, which adds the line number; it does not leave
// this translation unit.
struct ParseError {
  int column;
  std::string message;
};

// Words a token for the "but found ..." part of messages. Numbers come out in decimal however they
// were written, so 0x1F reads as "the number 31" and 'A' as "the number 65".
std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::Name: return "'" + token.text + "'";
    case TokenKind::Number: return "the number " + std::to_string(token.value);
    case TokenKind::String: return "a string";
    case TokenKind::FieldRef: return "the field " + std::to_string(token.value) + "." + std::to_string(token.field);
    case TokenKind::Address: return "@" + std::to_string(token.value);
    case TokenKind::Symbol: return "'" + token.text + "'";
    case TokenKind::End: return "the end of the line";
  }
  return "?";
}

// Candidates for spelling suggestions and for the missing-colon check. DB, FIELD and NOTRAILER are
// added by hand because statement() handles them itself instead of looking them up among the
// layouts. The list is rebuilt on each call, which is acceptable as it is needed only once a
// command word has proved unknown.
std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const auto& layout : cl::kCommandLayouts) names.push_back(layout.name);
  for (const char* word : {"DB", "FIELD", "NOTRAILER"}) names.push_back(word);
  return names;
}

std::vector<std::string> names_of(NameSet set) {
  std::vector<std::string> names;
  for (const NamedValue& named : named_values(set)) names.push_back(named.name);
  return names;
}

// Joins the key names with commas for the message that lists them when no similar name can be
// suggested.
std::string key_names() {
  std::string joined;
  for (const std::string& name : names_of(NameSet::Keys)) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

bool is_command_name(std::string_view word) {
  for (const std::string& name : command_names())
    if (same_name(name, word)) return true;
  return false;
}

// What to write instead of a bare word or number where a text belongs.
std::string quoted_hint(const Token& token) {
  // The hint is appended straight to a message, so it brings its own colon; other kinds of token
  // get an empty string and leave the message as it is.
  if (token.kind == TokenKind::Name) return ": a text is written in quotes, \"" + token.text + "\"";
  if (token.kind == TokenKind::Number) return ": a text is written in quotes, \"" + std::to_string(token.value) + "\"";
  return "";
}

std::string operand_count(int count) {
  return std::to_string(count) + (count == 1 ? " operand" : " operands");
}

// The message for anything left on a line after a command's last operand.
std::string surplus_message(uint8_t opcode, const std::string& found) {
  // Without a usage entry there is no form to quote, so even the opcodes with their own wording
  // below fall back to the plain message.
  const CommandUsage* usage = find_command_usage(opcode);
  if (!usage) return "unexpected " + found;
  std::string form = usage->form;
  // The form starts with the command's name; when it has no space, find returns npos and substr
  // keeps the whole form.
  std::string name = form.substr(0, form.find(' '));
  std::string follows = ", but " + found + " follows";
  switch (opcode) {
    case 0x07:
      return "SET takes one operator and one source (SET t.f operator source)" + follows +
             ": to combine two values write two lines, SET t.f = first and SET t.f + second";
    case 0x05: return "IF ends with its jump target (" + form + ")" + follows;
    case 0xF0: return "DATADEF takes no operands" + follows + ": its fields follow on FIELD lines";
    default: break;
  }
  // Bounds that are equal give one count, such as "2 operands"; bounds of 1 and 2 give "1 or 2
  // operands".
  if (usage->most_operands == 0) return name + " takes no operands" + follows;
  std::string count = usage->least_operands == usage->most_operands
                          ? operand_count(usage->least_operands)
                          : std::to_string(usage->least_operands) + " or " + operand_count(usage->most_operands);
  return name + " takes " + count + " (" + form + ")" + follows;
}

// Both ends are inclusive.
struct Range {
  long low;
  long high;
};
constexpr Range kByteRange{0, 255};

// Words the parser recognises by comparing text, so they are missing from the name tables. A new
// word tested with at_name belongs here too, or EQU could define it and the definition would clash
// with the syntax.
constexpr const char* kKeywords[] = {
    "DB", "FIELD", "NOTRAILER", "EQU", "NOT", "GOTO", "RESULT", "BARCODE", "DATA", "EMPTY", "FILE", "FLAGS",
    "CODE", "KIND", "OP", "SYSTEM", "FREE_DISK_KB", "RECORD_LENGTH", "FILE_SIZE", "ALLOW_F4",
};

// The sets is_reserved_name searches. term() looks in the operand's set before it looks at EQU
// names, so a set left out here would let a line define a constant that is then silently hidden by
// the built-in name.
constexpr NameSet kAllNameSets[] = {
    NameSet::Keys, NameSet::TextAttributes, NameSet::InputModes, NameSet::Results, NameSet::Barcodes,
    NameSet::InputFlags, NameSet::FilterModes, NameSet::ConfigCodes, NameSet::FieldTypes, NameSet::NumberFormats,
    NameSet::JustifyFormats, NameSet::DateFormats, NameSet::TimeFormats,
};

// Jump targets are program offsets of 16 bits.
constexpr long kLastOffset = 0xFFFF;

// Reads the tokens of a single line and is used once: statement() for a whole line, or
// read_labels() alone when the lexer failed. The two public vectors are collected along the way
// and fetched by parse_line afterwards.
class Parser {
 public:
  Parser(std::vector<Token> tokens, int line, const Constants& constants)
      : tokens_(std::move(tokens)), line_(line), constants_(constants) {}

  // Labels read before a failure stay in labels_read, so that they do not
  // also turn up as labels never defined.
  std::vector<Label> labels_read;
  std::vector<std::string> names_used;  // EQU names this line reads

  // Consumes leading "name :" pairs, so one line may carry several labels, as in "a: b: SET ...".
  // Skipping two tokens is within bounds because both were just seen to be a Name and a Symbol,
  // which leaves the End token ahead.
  void read_labels() {
    while (peek().kind == TokenKind::Name && peek(1).kind == TokenKind::Symbol && peek(1).text == ":") {
      labels_read.push_back({peek().text, position(peek())});
      index_ += 2;
    }
  }

  Statement statement() {
    Statement result;
    read_labels();
    // Copied, not moved: parse_line still needs labels_read if a later step throws.
    result.labels = labels_read;
    if (peek().kind == TokenKind::End) return result;
    // Tested before the command words, so that "SET EQU 5" reaches constant_definition and is
    // refused there as a reserved name instead of being read as a SET command.
    if (peek().kind == TokenKind::Name && peek(1).kind == TokenKind::Name && same_name(peek(1).text, "EQU"))
      return constant_definition(result);
    const Token& word = expect_kind(TokenKind::Name, "a command");
    result.where = position(word);
    if (same_name(word.text, "DB")) {
      result.kind = StatementKind::Data;
      result.data = data_bytes();
    } else if (same_name(word.text, "NOTRAILER")) {
      result.kind = StatementKind::NoTrailer;
    } else if (same_name(word.text, "FIELD")) {
      result.kind = StatementKind::Field;
      result.field = field_definition(word);
    } else {
      result.kind = StatementKind::Instruction;
      result.instruction = instruction(word);
    }
    // The single check for leftovers after every kind of statement but EQU, which has its own. The
    // operand readers can therefore stop at the first token they do not want. An instruction gets
    // the message that quotes its command's form.
    if (peek().kind != TokenKind::End) {
      if (result.kind == StatementKind::Instruction)
        fail(peek(), surplus_message(result.instruction.opcode, describe(peek())));
      fail(peek(), "unexpected " + describe(peek()));
    }
    return result;
  }

 private:
  // Looking past the last token yields the End token, so callers may look ahead without a bounds
  // check. This relies on the lexer's promise that the list is never empty.
  const Token& peek(size_t ahead = 0) const {
    size_t at = index_ + ahead;
    return at < tokens_.size() ? tokens_[at] : tokens_.back();
  }
  // Stops at the last token, so taking End any number of times leaves the parser on End.
  const Token& take() {
    const Token& token = peek();
    if (index_ + 1 < tokens_.size()) ++index_;
    return token;
  }
  SourcePosition position(const Token& token) const { return {line_, token.column}; }

  // Because it never returns, functions may end in a call to it without a return statement, and
  // the code after a failed test can count on the test having held.
  [[noreturn]] void fail(const Token& token, std::string message) { throw ParseError{token.column, std::move(message)}; }

  bool at_symbol(std::string_view symbol) const {
    return peek().kind == TokenKind::Symbol && peek().text == symbol;
  }
  bool at_name(std::string_view name) const { return peek().kind == TokenKind::Name && same_name(peek().text, name); }

  // The symbol must match as a whole token: "=" does not accept "==".
  void expect_symbol(std::string_view symbol) {
    if (!at_symbol(symbol))
      fail(peek(), "expected '" + std::string(symbol) + "' but found " + describe(peek()) +
                       (symbol == "," ? ": operands are separated by commas" : ""));
    take();
  }
  const Token& expect_kind(TokenKind kind, const char* what) {
    if (peek().kind != kind) fail(peek(), std::string("expected ") + what + " but found " + describe(peek()));
    return take();
  }

  // NAME EQU number-expression | NAME EQU t.f
  Statement constant_definition(Statement result) {
    const Token& name = take();
    result.where = position(name);
    // Skips the EQU word, which statement() has already recognised.
    take();
    if (!result.labels.empty()) fail(name, "an EQU line cannot carry a label: it produces no bytes to name");
    if (is_reserved_name(name.text))
      fail(name, "'" + name.text + "' is a name of the language and cannot be defined with EQU");
    result.kind = StatementKind::Constant;
    result.name = name.text;
    result.constant.line = line_;
    // A name already defined as a field may be given a second name: after "A EQU 1.2", "B EQU A"
    // stores table 1, field 2 for B and records A as used. Values are resolved here, so the name
    // on the right must already be in the constants passed in.
    if (peek().kind == TokenKind::FieldRef || field_constant(peek())) {
      Operand field = field_ref();
      result.constant.is_field = true;
      result.constant.table = field.table;
      result.constant.field = field.field;
    } else {
      // The range reaches 65535 either way, so a constant can hold any jump offset or a negative
      // amount to add to one. Narrower limits are applied where the constant is used.
      result.constant.value = expression(NameSet::Numbers, {-kLastOffset, kLastOffset}, true);
    }
    if (peek().kind != TokenKind::End)
      fail(peek(), "unexpected " + describe(peek()) + ": EQU takes one number or one field reference");
    return result;
  }

  const Constant* constant(const Token& token) const {
    if (token.kind != TokenKind::Name) return nullptr;
    auto it = constants_.find(token.text);
    return it == constants_.end() ? nullptr : &it->second;
  }
  // Null for a number constant as well as for an unknown name, so a single test tells whether a
  // name can stand for a field.
  const Constant* field_constant(const Token& token) const {
    const Constant* found = constant(token);
    return found && found->is_field ? found : nullptr;
  }

  bool at_arithmetic() const { return at_symbol("+") || at_symbol("-") || at_symbol("|"); }

  // term (('+' | '-' | '|') term)*, where a term may be a name of the set or a
  // name defined with EQU.
  long expression(NameSet set, Range range, bool allow_negative = false) {
    // Kept so that a range error points at the start of the expression and not at the token after
    // it.
    const Token& first = peek();
    long value = term(set, allow_negative);
    // Operators apply strictly left to right with equal rank: "1 | 2 + 4" is (1 | 2) + 4 = 7. A
    // sign is accepted on the first term only, so "5 - -3" fails.
    while (at_arithmetic()) {
      char operation = take().text[0];
      long next = term(set, false);
      value = operation == '+' ? value + next : operation == '-' ? value - next : value | next;
    }
    // Only the final value is checked, so "300 - 100" is a valid byte although 300 alone is not.
    if (value < range.low || value > range.high)
      fail(first, "value " + std::to_string(value) + " is outside " + std::to_string(range.low) + " to " +
                      std::to_string(range.high));
    return value;
  }

  long term(NameSet set, bool allow_negative) {
    const Token& token = peek();
    if (allow_negative && at_symbol("-")) {
      take();
      // The minus binds to this one term: "-5 + 3" gives -2. Passing false refuses a second minus.
      return -term(set, false);
    }
    if (token.kind == TokenKind::Number) return take().value;
    if (token.kind == TokenKind::Name) {
      // The set depends on the operand being read, so a key name is understood where a key is
      // expected and rejected elsewhere as unknown.
      if (auto value = find_named_value(set, token.text)) {
        take();
        return *value;
      }
      if (const Constant* defined = constant(token)) {
        if (defined->is_field) fail(token, "'" + token.text + "' names a field, not " + std::string(set_description(set)));
        // Recorded at each use, so a name read twice on a line appears twice.
        names_used.push_back(take().text);
        return defined->value;
      }
      std::string suggestion = did_you_mean(token.text, names_of(set));
      // The full list is given for keys only, and only when no close spelling was found.
      if (suggestion.empty() && set == NameSet::Keys) suggestion = " (the key names are " + key_names() + ")";
      fail(token, "unknown name '" + token.text + "' for " + set_description(set) + suggestion);
    }
    fail(token, std::string("expected ") + set_description(set) + " but found " + describe(token));
  }

  Operand operand_at(OperandKind kind, const Token& token) {
    Operand operand;
    operand.kind = kind;
    operand.where = position(token);
    return operand;
  }

  void field_ref_into(Operand& operand, const Token& token) {
    if (token.value > 255) fail(token, "table number " + std::to_string(token.value) + " is outside 1 to 10");
    if (token.field > 255) fail(token, "field number " + std::to_string(token.field) + " is outside 1 to 20");
    operand.table = static_cast<uint8_t>(token.value);
    operand.field = static_cast<uint8_t>(token.field);
  }

  // The caller may pass another kind to mark the role the field plays, as value_ref does; the
  // accepted syntax is the same.
  Operand field_ref(OperandKind kind = OperandKind::FieldRef) {
    Operand operand = operand_at(kind, peek());
    if (const Constant* field = field_constant(peek())) {
      names_used.push_back(take().text);
      operand.table = field->table;
      operand.field = field->field;
      return operand;
    }
    if (peek().kind != TokenKind::FieldRef)
      fail(peek(), "expected a field reference such as 1.2 but found " + describe(peek()) +
                       (peek().kind == TokenKind::Number ? ": a field is written as table.field" : ""));
    field_ref_into(operand, take());
    return operand;
  }

  bool at_field() const { return peek().kind == TokenKind::FieldRef || field_constant(peek()); }

  Operand string_operand(OperandKind kind) {
    Operand operand = operand_at(kind, peek());
    if (peek().kind != TokenKind::String)
      fail(peek(), "expected a string but found " + describe(peek()) + quoted_hint(peek()));
    operand.text = take().text;
    return operand;
  }

  Operand byte_operand(OperandKind kind, Range range = kByteRange) {
    Operand operand = operand_at(kind, peek());
    // operand_names picks the names allowed for this kind of operand; plain numbers and EQU
    // numbers are accepted as well.
    operand.number = static_cast<int>(expression(operand_names(kind), range));
    return operand;
  }

  // A field reference or a string.
  Operand value_ref(OperandKind kind) {
    // Tested before the string case so that an EQU name for a field counts as a field. The form is
    // set here because a field and a string can share the same operand kind.
    if (at_field()) {
      Operand operand = field_ref(kind);
      operand.form = ValueForm::Field;
      return operand;
    }
    if (peek().kind == TokenKind::String) return string_operand(kind);
    fail(peek(), "expected a field reference or a string but found " + describe(peek()) + quoted_hint(peek()));
  }

  // label, @offset or a number constant, each with '+ n' and '- n' terms. With
  // a label, number holds the terms until the label's offset is added.
  Operand jump_target() {
    // The reference stays good after take() moves on, and later range errors point at it.
    const Token& start = peek();
    Operand operand = operand_at(OperandKind::JumpTarget, start);
    long value = 0;
    if (start.kind == TokenKind::Address) {
      value = take().value;
    } else if (const Constant* defined = constant(start); defined && !defined->is_field) {
      // A number constant wins over a label of the same name. A name defined as a field is not
      // taken here and is read as a label.
      names_used.push_back(take().text);
      value = defined->value;
    } else {
      operand.label = expect_kind(TokenKind::Name, "a label or @offset").text;
    }
    // Only + and - are accepted, unlike expression(), which also has '|'. "loop - 3" leaves label
    // "loop" and number -3.
    while (at_symbol("+") || at_symbol("-")) {
      bool add = take().text == "+";
      long term_value = term(NameSet::Numbers, false);
      value += add ? term_value : -term_value;
    }
    // A negative total is allowed only with a label, since the label's offset may bring it back
    // into range; "@2 - 5" is refused here at once.
    if (value > kLastOffset || (operand.label.empty() && value < 0))
      fail(start, "jump target " + std::to_string(value) + " is outside 0 to 65535");
    if (value < -kLastOffset) fail(start, "jump target offset " + std::to_string(value) + " is below -65535");
    operand.number = static_cast<int>(value);
    return operand;
  }

  void expect_list_start(const char* example) {
    if (!at_symbol("["))
      fail(peek(), "expected '[' but found " + describe(peek()) + ": a list is written in brackets, " + example);
    take();
  }

  Operand key_list() {
    Operand operand = operand_at(OperandKind::KeyList, peek());
    expect_list_start("[KEY_F4, KEY_ENTER]");
    // An empty list is accepted. A comma is demanded before every entry but the first, so
    // "[KEY_F4, ]" fails on the bracket, and a missing bracket fails at the end of the line
    // instead of looping.
    while (!at_symbol("]")) {
      if (!operand.parts.empty()) expect_symbol(",");
      operand.parts.push_back(byte_operand(OperandKind::KeyNumber));
    }
    take();
    return operand;
  }

  Operand menu_items() {
    Operand operand = operand_at(OperandKind::MenuItems, peek());
    expect_list_start("[\"Capture\", \"Send\"]");
    while (!at_symbol("]")) {
      if (!operand.parts.empty()) expect_symbol(",");
      operand.parts.push_back(string_operand(OperandKind::Text));
    }
    take();
    return operand;
  }

  Operand menu_options() {
    Operand operand = operand_at(OperandKind::MenuOptions, peek());
    if (at_name("ALLOW_F4")) {
      take();
      // The same operand as writing a string that holds the single byte 1.
      operand.text = "\x01";
      return operand;
    }
    if (peek().kind == TokenKind::String) return string_operand(OperandKind::MenuOptions);
    fail(peek(), "expected ALLOW_F4 or a string but found " + describe(peek()));
  }

  // KIND(n), NAME(n): the written forms of bytes that have no name of their own.
  long call_argument(Range range) {
    // Takes the word itself, so callers must test for it and leave it unread.
    take();
    expect_symbol("(");
    long value = expression(NameSet::Numbers, range);
    expect_symbol(")");
    return value;
  }

  // Builds the item's number from two parts: the kind in the upper four bits and an optional
  // attribute from 0 to 15 in the lower four. A field followed by attribute 2 gives 0x10 | 0x02 =
  // 0x12.
  Operand text_item() {
    const Token& start = peek();
    Operand item = operand_at(OperandKind::TextItem, start);
    if (start.kind == TokenKind::String) {
      item.number = 0x00;
      item.parts.push_back(string_operand(OperandKind::ScreenText));
    } else if (at_field()) {
      item.number = 0x10;
      item.parts.push_back(field_ref());
    } else if (at_name("KIND") && peek(1).kind == TokenKind::Symbol && peek(1).text == "(") {
      // KIND(n) may carry no attribute bits, which are written after a comma, and may not name a
      // kind that has its own syntax, so each such kind keeps one spelling.
      item.number = static_cast<int>(call_argument(kByteRange));
      if ((item.number & cl::kTextAttributeMask) != 0 || cl::find_text_kind(static_cast<uint8_t>(item.number)))
        fail(start, "KIND() takes a kind without an item: 0x30, 0x40, ... 0xF0");
    } else if (start.kind == TokenKind::Name) {
      item.number = 0x20;
      bool key_like = find_named_value(NameSet::Keys, start.text) || constant(start) ||
                      same_name(start.text.substr(0, 4), "KEY_") ||
                      !closest_name(start.text, names_of(NameSet::Keys)).empty();
      // A word that resembles a key name, starts with KEY_ or is an EQU name goes on to
      // byte_operand, whose error can suggest the right key. Any other word is more likely text
      // without quotes, and gets that hint instead.
      if (!key_like) fail(start, "'" + start.text + "' is no key name" + quoted_hint(start));
      item.parts.push_back(byte_operand(OperandKind::KeyNumber));
    } else {
      fail(start, "expected a string, a field reference, a key name or KIND(n) but found " + describe(start) +
                      quoted_hint(start));
    }
    if (at_symbol(",")) {
      take();
      // The value fits the four low bits, which are still clear, so the OR cannot alter the kind.
      item.number |= static_cast<int>(expression(NameSet::TextAttributes, {0, 15}));
    }
    return item;
  }

  // Reads one operand by its kind. Kinds without a syntax of their own fall to the default and are
  // read as a byte with the names that belong to the kind.
  Operand generic_operand(OperandKind kind) {
    switch (kind) {
      case OperandKind::FieldRef: return field_ref();
      case OperandKind::ValueRef: return value_ref(kind);
      case OperandKind::JumpTarget: return jump_target();
      case OperandKind::FileName:
      case OperandKind::Text: return string_operand(kind);
      case OperandKind::KeyList: return key_list();
      case OperandKind::MenuItems: return menu_items();
      case OperandKind::MenuOptions: return menu_options();
      case OperandKind::TextItem: return text_item();
      default: return byte_operand(kind);
    }
  }

  static bool may_be_left_out(OperandKind kind) {
    return kind == OperandKind::KeyList || kind == OperandKind::MenuOptions;
  }

  Instruction instruction(const Token& word) {
    const cl::CommandLayout* layout = nullptr;
    for (const auto& candidate : cl::kCommandLayouts)
      if (same_name(candidate.name, word.text)) layout = &candidate;
    if (layout == nullptr) {
      // For "loop SET ..." the likely mistake is a missing colon, so the message shows "loop:"
      // instead of suggesting a similar command.
      if (peek().kind == TokenKind::Name && is_command_name(peek().text))
        fail(word, "unknown command '" + word.text + "': a label is followed by ':' (" + word.text + ":)");
      fail(word, "unknown command '" + word.text + "'" + did_you_mean(word.text, command_names()));
    }
    Instruction instruction;
    instruction.opcode = layout->opcode;
    instruction.where = position(word);
    // IF and SET leave here because their operands are separated by words and operators, while the
    // loop below expects commas.
    if (layout->opcode == 0x05) return if_command(instruction);
    if (layout->opcode == 0x07) return set_command(instruction);
    for (OperandKind kind : layout->operands) {
      if (kind == OperandKind::None) break;
      if (kind == OperandKind::FieldList) {
        // Nothing is read for a field list; the operand is a placeholder positioned at the command
        // word.
        instruction.operands.push_back(operand_at(kind, word));
        break;
      }
      // Checked before the comma is demanded, so the operand can be dropped together with its
      // comma. An empty operand is still added, which keeps the operands lined up with the layout.
      // After a written comma the operand is required.
      if (peek().kind == TokenKind::End && may_be_left_out(kind)) {
        instruction.operands.push_back(operand_at(kind, peek()));
        continue;
      }
      if (!instruction.operands.empty()) expect_symbol(",");
      instruction.operands.push_back(generic_operand(kind));
    }
    return instruction;
  }

  // IF [NOT] condition GOTO target
  Instruction if_command(Instruction instruction) {
    Operand condition = operand_at(OperandKind::Condition, peek());
    bool sense = false;
    if (at_name("NOT")) {
      take();
      sense = true;
    }
    // Must run before sense is read below: it receives sense by reference and may flip it for
    // "!=".
    int code = condition_into(condition, sense);
    condition.number = code | (sense ? cl::kConditionSense : 0);
    instruction.operands.push_back(condition);
    if (!at_name("GOTO"))
      fail(peek(), "expected GOTO but found " + describe(peek()) + ": the form is IF [NOT] condition GOTO label");
    take();
    instruction.operands.push_back(jump_target());
    return instruction;
  }

  // What to write instead of the operators IF does not have.
  std::string equals_hint() const {
    if (at_symbol("=")) return ": IF compares with '=='";
    if (at_symbol(">")) return ": IF has no '>'; for a > b write b < a, or NOT a <= b";
    if (at_symbol(">=")) return ": IF has no '>='; for a >= b write b <= a, or NOT a < b";
    return "";
  }

  // RESULT == b and BARCODE == b; != stands for NOT ... ==.
  int compared_byte(Operand& condition, bool& sense, OperandKind kind, int code) {
    take();
    // Flips instead of setting, so that a double negation cancels: "NOT RESULT != 1" ends with
    // sense false, the same as "RESULT == 1".
    if (at_symbol("!=")) sense = !sense;
    else if (!at_symbol("==")) fail(peek(), "expected '==' or '!=' but found " + describe(peek()) + (at_symbol("=") ? equals_hint() : ""));
    take();
    condition.parts.push_back(byte_operand(kind));
    return code;
  }

  // Returns the condition's code and puts what it compares into parts. The keywords come before
  // the field and string test, which covers comparisons that start with a value.
  int condition_into(Operand& condition, bool& sense) {
    const Token& start = peek();
    if (at_name("RESULT")) return compared_byte(condition, sense, OperandKind::ResultValue, 1);
    if (at_name("BARCODE")) return compared_byte(condition, sense, OperandKind::BarcodeValue, 5);
    if (at_name("DATA")) {
      take();
      return 2;
    }
    if (at_name("EMPTY")) {
      take();
      condition.parts.push_back(field_ref());
      return 3;
    }
    if (at_name("FILE")) {
      take();
      condition.parts.push_back(string_operand(OperandKind::FileName));
      return 4;
    }
    if (at_name("FLAGS")) {
      take();
      expect_symbol("&");
      condition.parts.push_back(byte_operand(OperandKind::FlagMask));
      return 6;
    }
    if (at_name("CODE")) {
      int code = static_cast<int>(call_argument({0, cl::kConditionCodeMask}));
      // A code that has written syntax must use it, so CODE(1) is refused in favour of RESULT.
      if (cl::find_condition(static_cast<uint8_t>(code)))
        fail(start, "condition code " + std::to_string(code) + " has a form of its own");
      return code;
    }
    if (at_field() || start.kind == TokenKind::String) return comparison(condition);
    fail(start, "expected a condition (RESULT, BARCODE, FLAGS, DATA, EMPTY, FILE, CODE or a comparison) but found " +
                    describe(start) + (start.kind == TokenKind::Name ? quoted_hint(start) : ""));
  }

  int comparison(Operand& condition) {
    static constexpr struct {
      const char* symbol;
      int code;
    } kComparisons[] = {{"==", 65}, {"!=", 66}, {"<", 67}, {"<=", 68}};
    // The left side is read first and the operator decides the code. Here "!=" has code 66 of its
    // own and does not touch the sense flag, unlike in compared_byte.
    condition.parts.push_back(value_ref(OperandKind::ValueRef));
    for (const auto& comparison : kComparisons) {
      if (!at_symbol(comparison.symbol)) continue;
      take();
      condition.parts.push_back(value_ref(OperandKind::ValueRef));
      return comparison.code;
    }
    fail(peek(), "expected '==', '!=', '<' or '<=' but found " + describe(peek()) + equals_hint());
  }

  // SET t.f operator source
  Instruction set_command(Instruction instruction) {
    instruction.operands.push_back(field_ref());
    instruction.operands.push_back(set_operator());
    instruction.operands.push_back(set_source());
    return instruction;
  }

  Operand set_operator() {
    static constexpr std::string_view kOperators = "=+-*/";
    Operand operand = operand_at(OperandKind::SetOperator, peek());
    // The size test keeps out two-character symbols such as "==", whose first character would
    // otherwise match.
    if (peek().kind == TokenKind::Symbol && peek().text.size() == 1 && kOperators.find(peek().text[0]) != std::string_view::npos) {
      // The operand's number is the operator's character code, so '+' is stored as 43. OP(n)
      // writes other codes, and OP(43) is refused because '+' says the same.
      operand.number = static_cast<unsigned char>(take().text[0]);
      return operand;
    }
    if (at_name("OP")) {
      const Token& start = peek();
      operand.number = static_cast<int>(call_argument(kByteRange));
      if (kOperators.find(static_cast<char>(operand.number)) != std::string_view::npos)
        fail(start, std::string("write the operator '") + char(operand.number) + "' itself");
      return operand;
    }
    fail(peek(), "expected an operator (=, +, -, *, / or OP(n)) but found " + describe(peek()));
  }

  Operand set_source() {
    const Token& start = peek();
    // Anything but a name, and a name defined as a field, is an ordinary value. The names left
    // over must be system values; a number constant is not accepted as a source and ends in the
    // error below.
    if (start.kind != TokenKind::Name || at_field()) return value_ref(OperandKind::SetSource);
    Operand operand = operand_at(OperandKind::SetSource, start);
    // With this form, number holds the system value's code, and parts holds its argument where it
    // takes one.
    operand.form = ValueForm::System;
    if (at_name("FREE_DISK_KB")) {
      take();
      operand.number = 1;
    } else if (at_name("RECORD_LENGTH")) {
      take();
      operand.number = 2;
      expect_symbol("(");
      operand.parts.push_back(byte_operand(OperandKind::TableNumber));
      expect_symbol(")");
    } else if (at_name("FILE_SIZE")) {
      take();
      operand.number = 3;
      expect_symbol("(");
      operand.parts.push_back(string_operand(OperandKind::FileName));
      expect_symbol(")");
    } else if (at_name("SYSTEM")) {
      operand.number = static_cast<int>(call_argument(kByteRange));
      if (cl::find_system_value(static_cast<uint8_t>(operand.number)))
        fail(start, "system value " + std::to_string(operand.number) + " has a name of its own");
    } else {
      fail(start, "unknown source '" + start.text + "' (a field, a string, FREE_DISK_KB, RECORD_LENGTH(t), FILE_SIZE(\"name\") or SYSTEM(n))" +
                      quoted_hint(start));
    }
    return operand;
  }

  // FIELD type, format, the type's operands [= "initial value"]
  Operand field_definition(const Token& word) {
    Operand definition = operand_at(OperandKind::FieldDefinition, peek().kind == TokenKind::End ? word : peek());
    // The type is read first because it selects the layout that says which operands follow.
    definition.number = static_cast<int>(expression(NameSet::FieldTypes, kByteRange));
    const cl::FieldTypeLayout* layout = cl::find_field_type(static_cast<uint8_t>(definition.number));
    for (OperandKind kind : layout ? std::span<const OperandKind>(layout->operands)
                                   : std::span<const OperandKind>(cl::kOtherFieldTypeLayout)) {
      if (kind == OperandKind::None) break;
      if (kind == OperandKind::InitialValue) {
        // No comma comes before the initial value, as its '=' marks it. The part is added even
        // when no value was written, so the parts still follow the layout.
        definition.parts.push_back(initial_value());
        continue;
      }
      expect_symbol(",");
      definition.parts.push_back(field_part(kind, definition.number));
    }
    return definition;
  }

  Operand field_part(OperandKind kind, int type) {
    switch (kind) {
      case OperandKind::FieldFormat: {
        Operand operand = operand_at(kind, peek());
        // The names accepted for the format depend on the field type, which is why the type is
        // handed down.
        operand.number = static_cast<int>(expression(format_names(type), kByteRange));
        return operand;
      }
      case OperandKind::IntDigits: {
        Operand operand = operand_at(kind, peek());
        // A signed byte range, the one operand here where a leading minus is allowed; the number
        // is kept with its sign.
        operand.number = static_cast<int>(expression(NameSet::Numbers, {-128, 127}, true));
        return operand;
      }
      case OperandKind::Constant: return string_operand(kind);
      default: return byte_operand(kind);
    }
  }

  Operand initial_value() {
    Operand operand = operand_at(OperandKind::InitialValue, peek());
    // present tells a missing value from an empty string, since both leave text empty.
    operand.present = at_symbol("=");
    if (!operand.present) return operand;
    take();
    operand.where = position(peek());
    operand.text = expect_kind(TokenKind::String, "a string").text;
    return operand;
  }

  // Strings and numbers may be mixed: DB "AB", 10 gives the bytes 41 42 0A in hex. At least one
  // item is needed, and so is one after each comma.
  Bytes data_bytes() {
    Bytes bytes;
    while (true) {
      if (peek().kind == TokenKind::String) {
        const std::string& text = take().text;
        bytes.insert(bytes.end(), text.begin(), text.end());
      } else {
        bytes.push_back(static_cast<uint8_t>(expression(NameSet::Numbers, kByteRange)));
      }
      if (!at_symbol(",")) return bytes;
      take();
    }
  }

  // Not changed after construction, so the references that peek() and take() hand out stay valid
  // while the position moves.
  std::vector<Token> tokens_;
  size_t index_ = 0;
  int line_;
  // Held by reference: the caller's constants must outlive the parser.
  const Constants& constants_;
};

}  // namespace

// Covers every word that already has a meaning, whatever operand it belongs to, so an EQU name
// cannot change its reading with the place it is used.
bool is_reserved_name(std::string_view name) {
  for (const char* keyword : kKeywords)
    if (same_name(keyword, name)) return true;
  for (const auto& layout : cl::kCommandLayouts)
    if (same_name(layout.name, name)) return true;
  for (NameSet set : kAllNameSets)
    if (find_named_value(set, name)) return true;
  return false;
}

// The temporary map lives until the call returns, which is as long as the parser inside needs it.
ParsedLine parse_line(std::string_view line, int line_number) { return parse_line(line, line_number, Constants{}); }

ParsedLine parse_line(std::string_view line, int line_number, const Constants& constants) {
  ParsedLine result;
  LexedLine lexed = lex_line(line, line_number);
  Parser parser(std::move(lexed.tokens), line_number, constants);
  // After a lexer error the remaining tokens are only part of the line, and parsing them could add
  // a second, misleading error. Only the labels are read, so that jumps to them still resolve.
  if (lexed.error) {
    result.errors.push_back(*lexed.error);
    parser.read_labels();
    result.statement.labels = parser.labels_read;
    return result;
  }
  try {
    result.statement = parser.statement();
    // Handed over only on success; a line that fails reports no names as used.
    result.names_used = std::move(parser.names_used);
  } catch (const ParseError& error) {
    result.errors.push_back({{line_number, error.column}, error.message});
    result.statement = Statement{};
    result.statement.labels = parser.labels_read;
  }
  return result;
}

}  // namespace language
