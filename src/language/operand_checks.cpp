/*
 * Tests the operands of an instruction against the limits of the runtime and works out how wide
 * fields are in a record. Checker::check chooses the test by operand kind, and operands made of
 * parts lead back into it for each part. Every test adds to one shared list and goes on, so a
 * single instruction can yield several problems. The field list test adds up field_width to limit
 * the record length.
 */
#include "language/operand_checks.h"

#include <cstdlib>

namespace language {

namespace cl = command_layout;

namespace {

// Keeps a reference to the caller's list, which must outlive it, and no state from one operand to
// the next.
class Checker {
 public:
  explicit Checker(std::vector<Problem>& problems) : problems_(problems) {}

  void check(const Operand& operand) {
    switch (operand.kind) {
      case OperandKind::TableNumber: check_table(operand, operand.number); break;
      case OperandKind::FieldRef: check_field_ref(operand); break;
      case OperandKind::KeyNumber: check_key(operand); break;
      case OperandKind::ScreenText: check_text(operand, kScratchTextLimit, "text"); break;
      case OperandKind::Constant: check_text(operand, kScratchTextLimit, "constant"); break;
      case OperandKind::InitialValue:
        // Without '=' there is no text to test.
        if (operand.present) check_text(operand, kFieldValueLimit, "initial value");
        break;
      case OperandKind::FileName:
      case OperandKind::Text:
      // With no length limit, only the test for NUL bytes remains.
      case OperandKind::MenuOptions: check_text(operand, std::string::npos, "text"); break;
      case OperandKind::ValueRef:
      case OperandKind::SetSource: check_value(operand); break;
      case OperandKind::KeyList: check_key_list(operand); break;
      case OperandKind::MenuItems: check_menu_items(operand); break;
      case OperandKind::FieldList: check_field_list(operand); break;
      // Other kinds have no limit of their own here; an operand without parts passes.
      default: check_parts(operand); break;
    }
  }

 private:
  void report(const Operand& operand, std::string message) {
    problems_.push_back({operand.where, std::move(message)});
  }

  void check_parts(const Operand& operand) {
    for (const Operand& part : operand.parts) check(part);
  }

  void check_table(const Operand& operand, int table) {
    // The limit is written out in the message, as in several tests below, so it has to be changed
    // together with the constant.
    if (table < 1 || table > kTableCount)
      report(operand, "table number " + std::to_string(table) + " is outside 1 to 10");
  }

  void check_field_ref(const Operand& operand) {
    check_table(operand, operand.table);
    if (operand.field < 1 || operand.field > kFieldsPerTable)
      report(operand, "field number " + std::to_string(operand.field) + " is outside 1 to 20");
  }

  void check_key(const Operand& operand) {
    // 0 passes here; check_key_list refuses it before it gets this far.
    if (operand.number > kLastKeyNumber)
      report(operand, "key number " + std::to_string(operand.number) + " is above 11");
  }

  void check_text(const Operand& operand, size_t limit, const char* what) {
    // The limit excludes the closing NUL, so a text of exactly limit characters fits. At most one
    // of the two problems is reported.
    if (operand.text.find('\0') != std::string::npos)
      report(operand, std::string("a ") + what + " cannot hold a NUL byte: it would end there");
    else if (operand.text.size() > limit)
      report(operand, std::string(what) + " of " + std::to_string(operand.text.size()) +
                          " characters is longer than the " + std::to_string(limit) + " its buffer holds");
  }

  void check_value(const Operand& operand) {
    if (operand.form == ValueForm::Field) {
      check_field_ref(operand);
      return;
    }
    if (operand.form == ValueForm::System) {
      check_parts(operand);
      return;
    }
    check_text(operand, kScratchTextLimit, "text");
    if (operand.text.empty()) return;
    // The first byte decides how a value is read, so a literal must not begin with one that
    // announces a field or system value. The cast keeps bytes from 0x80 up from turning negative.
    unsigned first = static_cast<unsigned char>(operand.text[0]);
    // A SET source has the larger reserved range, as it can also be a system value.
    unsigned last_reserved = operand.kind == OperandKind::SetSource ? cl::kSystemValue : cl::kValueRefLastTable;
    if (first >= 1 && first <= last_reserved)
      report(operand, "a text value cannot begin with the byte " + std::to_string(first) +
                          ": bytes 1 to " + std::to_string(last_reserved) + " begin a field reference" +
                          (last_reserved == cl::kSystemValue ? " or a system value" : ""));
  }

  void check_key_list(const Operand& operand) {
    for (const Operand& key : operand.parts) {
      if (key.number == 0) report(key, "key number 0 cannot be in a key list: it ends the list");
      else check_key(key);
    }
  }

  void check_menu_items(const Operand& operand) {
    if (operand.parts.size() > static_cast<size_t>(kMenuItemLimit))
      report(operand, "a menu of " + std::to_string(operand.parts.size()) + " items has more than the 8 it holds");
    for (const Operand& item : operand.parts) {
      if (item.text.empty()) report(item, "a menu item cannot be empty: an empty text ends the list");
      else check_text(item, std::string::npos, "menu item");
    }
  }

  void check_field_list(const Operand& list) {
    if (list.parts.empty()) report(list, "DATADEF needs at least one field");
    if (list.parts.size() > static_cast<size_t>(kFieldsPerTable))
      report(list, "DATADEF of " + std::to_string(list.parts.size()) + " fields has more than the 20 a table holds");
    // Starts with the 2 bytes that end a record, which count towards the limit.
    int record_length = 2;
    bool open_initial_value = false;  // the byte after the last field is read for '='
    for (size_t i = 0; i < list.parts.size(); ++i) {
      const Operand& definition = list.parts[i];
      if (i > 0 && definition.number == cl::kFieldListEnd)
        report(definition, "field type 0 ends the field list: only the first field can have it");
      if (open_initial_value && definition.number == cl::kInitialValueMark)
        report(definition, "field type '=' would be read as the initial value of the field before it");
      check_parts(definition);
      // Measured even when the parts had problems, so that the record length covers every field.
      int width = field_width(definition);
      if (width > static_cast<int>(kScratchTextLimit))
        report(definition, "field of width " + std::to_string(width) + " is wider than the 39 characters it is formatted in");
      record_length += width;
      // Set for the next round: it is true when this definition ends in an initial value that is
      // not present. Any other definition resets it.
      open_initial_value = !definition.parts.empty() && definition.parts.back().kind == OperandKind::InitialValue &&
                           !definition.parts.back().present;
    }
    if (record_length > kRecordLengthLimit)
      report(list, "record length " + std::to_string(record_length) + " is more than 255");
  }

  std::vector<Problem>& problems_;
};

// A missing part counts as 0, so field_width also works on an incomplete definition.
int part_number(const Operand& definition, size_t index) {
  return index < definition.parts.size() ? definition.parts[index].number : 0;
}

}  // namespace

// Format 0 gives 10: 4 for day and month, 4 for the year, 2 separators. 0x02 shortens the year and
// gives 8; 0x04 drops the separators and also gives 8, unless 0x80 is set, which wins: 0x84 gives
// 10. With 0x08 only the year counts, and with either bit of 0x30 the width is 2; these are tested
// first, in that order.
int date_text_length(int format) {
  int year = (format & 0x02) ? 2 : 4;
  if (format & 0x08) return year;
  if (format & 0x30) return 2;
  int separator = (format & 0x80) ? 1 : (format & 0x04) ? 0 : 1;
  return 4 + year + 2 * separator;
}

// Format 0 gives 5, 0x01 adds seconds and a separator for 8, and 0x03 gives 6 without separators.
// Any bit of 0x1C makes it 2, whatever the others say.
int time_text_length(int format) {
  if (format & 0x1C) return 2;
  int separator = (format & 0x02) ? 0 : 1;
  int length = 4 + separator;
  if (format & 0x01) length += 2 + separator;
  return length;
}

int field_width(const Operand& definition) {
  int format = part_number(definition, 0);
  switch (definition.number) {
    case 'N': {
      int digits = part_number(definition, 1);
      int decimals = part_number(definition, 2);
      // The sign and the decimal point take a place each: digits -5 with 2 decimals give 5 + 2 + 1
      // + 1 = 9.
      return std::abs(digits) + decimals + (digits < 0 ? 1 : 0) + (decimals != 0 ? 1 : 0);
    }
    case 'A': return part_number(definition, 1);
    // A constant is as wide as its text; it has no width of its own in the definition.
    case 'C': return definition.parts.size() > 1 ? static_cast<int>(definition.parts[1].text.size()) : 0;
    case 'D': return date_text_length(format);
    case 'T': return time_text_length(format);
    default: return 0;
  }
}

// An empty result means that no limit was broken; problems come in operand order.
std::vector<Problem> check_instruction(const Instruction& instruction) {
  std::vector<Problem> problems;
  Checker checker(problems);
  for (const Operand& operand : instruction.operands) checker.check(operand);
  return problems;
}

}  // namespace language
