/*
 * Builds the index the request handlers query: the source lines, the assembly, and an occurrence
 * for names and table references with its place and whether it defines the name. index_source
 * assembles the text once, then feeds the lines in order to an Indexer, which carries the known
 * constants and the open table from one line to the next. Uses and definitions are tied together
 * by kind and key alone, so both sides must spell a key the same way. The lookups at the end scan
 * these lists and return pointers into the index, valid while it lives unchanged.
 */
#include "lsp/source_index.h"

#include <cctype>

#include "language/source_lexer.h"

namespace lsp {

namespace {

using language::OperandKind;
using language::StatementKind;
using language::Token;
using language::TokenKind;

constexpr uint8_t kDatadefOpcode = command_layout::opcode_of("DATADEF");

// Operands nest, so the search goes down through parts. The columns gathered here later tell table
// numbers from plain numbers among the tokens.
void table_operand_columns(const std::vector<language::Operand>& operands, std::vector<int>& columns) {
  for (const language::Operand& operand : operands) {
    if (operand.kind == OperandKind::TableNumber) columns.push_back(operand.where.column);
    table_operand_columns(operand.parts, columns);
  }
}

bool is_symbol(const std::vector<Token>& tokens, size_t at, std::string_view text) {
  return at < tokens.size() && tokens[at].kind == TokenKind::Symbol && tokens[at].text == text;
}

// Reads a line twice, as tokens for the places and as a parsed statement for the meaning, and
// matches the two. Lines must come in source order, because constants, table numbers and the open
// table build up on the way.
class Indexer {
 public:
  explicit Indexer(SourceIndex& index) : index_(index) {}

  void line(std::string_view text, int number) {
    line_ = number;
    language::LexedLine lexed = language::lex_line(text, number);
    // The parser gets the constants of the lines above, so an operand may use an EQU name defined
    // earlier.
    language::ParsedLine parsed = language::parse_line(text, number, index_.constants);
    std::vector<Token>& tokens = lexed.tokens;
    // Without the End token, the size checks below count real words alone.
    tokens.pop_back();  // the End token
    const language::Statement& statement = parsed.statement;
    size_t at = 0;
    while (at + 1 < tokens.size() && tokens[at].kind == TokenKind::Name && is_symbol(tokens, at + 1, ":")) {
      add(NameKind::Label, tokens[at].text, tokens[at], true);
      at += 2;
    }
    if (statement.kind == StatementKind::Constant && at + 1 < tokens.size()) {
      // The name is recorded and EQU itself is skipped. emplace keeps the first value if a name is
      // defined twice. As the constant is entered before the operands are read, a name counts as a
      // constant from its EQU line on.
      add(NameKind::Constant, tokens[at].text, tokens[at], true);
      index_.constants.emplace(statement.name, statement.constant);
      at += 2;
    } else if (at < tokens.size() && tokens[at].kind == TokenKind::Name) {
      // Runs before the command is added, so on a DATADEF or FIELD word the definition precedes
      // the command in the list.
      place_tables(statement, tokens[at]);
      add(NameKind::Command, upper_case(tokens[at].text), tokens[at], false);
      ++at;
    } else {
      // A line with labels alone, or an EQU line in the branch above, has no command word; this
      // branch lets the former close the open table.
      keep_or_close_table(statement);
    }
    // For anything but an instruction the list stays empty, and numbers are not taken for table
    // references.
    std::vector<int> table_columns;
    if (statement.kind == StatementKind::Instruction) table_operand_columns(statement.instruction.operands, table_columns);
    for (; at < tokens.size(); ++at) operand_token(tokens[at], table_columns);
  }

 private:
  void add(NameKind kind, std::string key, const Token& token, bool definition) {
    index_.occurrences.push_back({kind, std::move(key), {line_, token.column, token.end_column}, definition});
  }

  void operand_token(const Token& token, const std::vector<int>& table_columns) {
    switch (token.kind) {
      case TokenKind::Name:
        // The order decides the kind: a known constant first, then a name of the language, and
        // what is left counts as a label, defined or not.
        if (index_.constants.count(token.text))
          add(NameKind::Constant, token.text, token, false);
        else if (language::is_reserved_name(token.text)) add(NameKind::Keyword, token.text, token, false);
        else add(NameKind::Label, token.text, token, false);
        break;
      case TokenKind::FieldRef:
        add(NameKind::Field, field_key(static_cast<int>(token.value), static_cast<int>(token.field)), token, false);
        break;
      case TokenKind::Number:
        // A number refers to a table only if the parser put a table operand at that very column.
        // The key is the value in decimal, the same form place_tables writes.
        for (int column : table_columns)
          if (column == token.column) add(NameKind::Table, std::to_string(token.value), token, false);
        break;
      default: break;
    }
  }
  // The n-th DATADEF defines table n; its fields are the FIELD lines that
  // follow, across blank, comment and faulty lines, as the assembler reads them.
  void place_tables(const language::Statement& statement, const Token& word) {
    if (statement.kind == StatementKind::Instruction && statement.instruction.opcode == kDatadefOpcode) {
      TableInfo table;
      // Counted before the push, so the first DATADEF gets number 1, which table() maps back to
      // index 0.
      table.table = static_cast<int>(index_.tables.size()) + 1;
      table.place = {line_, word.column, word.end_column};
      index_.tables.push_back(table);
      add(NameKind::Table, std::to_string(table.table), word, true);
      open_ = true;
      return;
    }
    // A FIELD line with a label does not join the table; it falls through and closes it. open_
    // also guards back() against an empty list.
    if (statement.kind == StatementKind::Field && statement.labels.empty() && open_) {
      TableInfo& table = index_.tables.back();
      // Fields count from 1 within their table: the third FIELD after the second DATADEF gets the
      // key "2.3".
      FieldInfo field{table.table, static_cast<int>(table.fields.size()) + 1, statement.field,
                      {line_, word.column, word.end_column}};
      table.fields.push_back(field);
      add(NameKind::Field, field_key(field.table, field.field), word, true);
      return;
    }
    keep_or_close_table(statement);
  }

  void keep_or_close_table(const language::Statement& statement) {
    // A blank, comment or faulty line without labels has kind None and leaves the table open;
    // anything else ends it, so a later FIELD is not counted.
    if (statement.kind != StatementKind::None || !statement.labels.empty()) open_ = false;
  }

  SourceIndex& index_;
  int line_ = 0;
  bool open_ = false;
};

// The end column is included, so a cursor right behind a word still finds it.
bool covers(const Place& place, int line, int column) {
  return place.line == line && column >= place.begin && column <= place.end;
}

}  // namespace

std::string field_key(int table, int field) { return std::to_string(table) + "." + std::to_string(field); }

std::string upper_case(std::string_view word) {
  std::string result(word);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// An empty text is refused first, which makes text[0] valid to read.
bool is_name(std::string_view text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

SourceIndex index_source(std::string_view text) {
  SourceIndex index;
  // The lines are copied into the index, so it does not depend on the caller's text.
  for (std::string_view line : language::split_lines(text)) index.lines.emplace_back(line);
  index.assembly = language::assemble(text);
  Indexer indexer(index);
  for (size_t i = 0; i < index.lines.size(); ++i) {
    indexer.line(index.lines[i], static_cast<int>(i) + 1);
  }
  return index;
}

// Several occurrences may cover one column, and the highest score wins. With DATADEF on columns 9
// to 16, column 12 gives the table 3 and the command 2. At column 16 they drop to 1 and 0, so a
// word starting there wins with at least 2.
const Occurrence* SourceIndex::at(int line, int column) const {
  const Occurrence* found = nullptr;
  int best = -1;
  for (const Occurrence& occurrence : occurrences) {
    if (!covers(occurrence.place, line, column)) continue;
    // Between two words the one that starts there; a DATADEF or FIELD word is
    // both a command and a definition, and the definition says more.
    const int score = (column < occurrence.place.end ? 2 : 0) + (occurrence.kind != NameKind::Command ? 1 : 0);
    // On equal scores the earlier occurrence stays.
    if (score > best) {
      best = score;
      found = &occurrence;
    }
  }
  return found;
}

// Gives null for a name that is used but not defined, as with a label missing from the source.
const Occurrence* SourceIndex::definition_of(NameKind kind, std::string_view key) const {
  for (const Occurrence& occurrence : occurrences)
    if (occurrence.definition && occurrence.kind == kind && occurrence.key == key) return &occurrence;
  return nullptr;
}

std::vector<const Occurrence*> SourceIndex::uses_of(NameKind kind, std::string_view key) const {
  std::vector<const Occurrence*> uses;
  // The dot keeps table 1 from matching the fields of table 12: "1." begins "1.3" but not "12.3".
  const std::string table_prefix = std::string(key) + ".";
  for (const Occurrence& occurrence : occurrences) {
    // Definitions are included; a caller that wants uses alone must filter them out by the
    // definition flag.
    const bool same = occurrence.kind == kind && occurrence.key == key;
    const bool field_of_table = kind == NameKind::Table && occurrence.kind == NameKind::Field &&
                                occurrence.key.compare(0, table_prefix.size(), table_prefix) == 0;
    if (same || field_of_table) uses.push_back(&occurrence);
  }
  return uses;
}

// Table numbers start at 1, so 0, which atoi gives for text without digits, finds nothing.
const TableInfo* SourceIndex::table(int number) const {
  return number >= 1 && static_cast<size_t>(number) <= tables.size() ? &tables[static_cast<size_t>(number) - 1]
                                                                     : nullptr;
}

// Both numbers count from 1: field(2, 3) reads the third field of the second table.
const FieldInfo* SourceIndex::field(int table_number, int field_number) const {
  const TableInfo* found = table(table_number);
  if (!found || field_number < 1 || static_cast<size_t>(field_number) > found->fields.size()) return nullptr;
  return &found->fields[static_cast<size_t>(field_number) - 1];
}

// Looks in the assembler's symbols, which hold the value, and not in the occurrences, which hold
// places.
const language::Symbol* SourceIndex::symbol(std::string_view name) const {
  for (const language::Symbol& symbol : assembly.symbols)
    if (symbol.name == name) return &symbol;
  return nullptr;
}

}  // namespace lsp
