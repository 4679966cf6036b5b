#pragma once
// Every command of the byte code, described once: its opcode, its name, the
// handler the interpreter dispatches to and the layout of its operands. The
// interpreter, the assembler, the disassembler and the debugger all read this
// one table. Constant data and constexpr walkers only, so the runtime may
// include it. Operands follow the opcode byte in the order listed.
#include <cstddef>
#include <cstdint>

#include "core/handlers.h"

namespace command_layout {

enum class OperandKind : uint8_t {
  None,             // ends an operand list
  // One byte each.
  Column,           // screen column; 16 and more continue on the following rows
  Row,              // screen row
  MenuDefault,      // MENU: the item shown inverted first, counted from 1
  InputMode,        // INPUT: bit 0 keypad entry, bit 1 scanner
  SetOperator,      // SET: '=', '+', '-', '*' or '/'
  FilterMode,       // FILTER: 1 keeps the characters of the set, any other value removes them
  ConfigCode,       // CONFIG: which setting the argument text changes
  ResultValue,      // IF code 1: compared with ResultCode
  BarcodeValue,     // IF code 5: compared with BarcodeType
  FlagMask,         // IF code 6: bits that must all be set in InputFlags
  TableNumber,      // record table 1 to 10
  KeyNumber,        // KeyNumber 0 to 11 (TEXT key label)
  FieldFormat,      // DATADEF: format flags, read by the field's type
  IntDigits,        // DATADEF: signed; negative marks a signed numeric field
  Decimals,         // DATADEF: fraction digits of a numeric field
  Width,            // DATADEF: characters of an alphanumeric field
  // Fixed size of two bytes.
  FieldRef,         // table number 1 to 10, then field number 1 to 20
  JumpTarget,       // program offset, low byte first
  // Texts ended by a NUL.
  FileName,         // a file on the disk; read in place
  Text,             // read in place: CONFIG argument, FILTER character set
  ScreenText,       // composed in ScratchText, so at most 39 characters
  MenuOptions,      // MENU: a first byte 1 allows KEY_F4 to leave the menu
  Constant,         // DATADEF: value and width of a constant field, at most 39 characters
  KeyList,          // KeyNumbers 1 to 11, one a byte, ended by 0
  // Variable forms.
  ValueRef,         // first byte 1 to 30: table, then field byte; otherwise a text beginning with that byte
  MenuItems,        // item texts, each ended by NUL; an empty text ends the list
  Condition,        // IF: condition byte (bit 7 sense, bits 0 to 6 code), then the code's operands
  SetSource,        // SET: a field reference, code 31 with a system value, or a text
  TextItem,         // TEXT: attribute byte (high nibble kind, low nibble display attribute), then the kind's item
  FieldList,        // DATADEF: field definitions one after another, ended by 0
  FieldDefinition,  // DATADEF: type byte, then the type's layout
  InitialValue,     // DATADEF: optional; '=' then a text of at most 40 characters
};

constexpr size_t kMaxOperands = 5;

// Reads its operands at pc and leaves pc on the next opcode.
using Handler = void (*)();

struct CommandLayout {
  uint8_t opcode;
  const char* name;
  Handler handler;  // nullptr for NOP, which does nothing, and END, which the loop tests
  OperandKind operands[kMaxOperands];
};

using enum OperandKind;

inline constexpr CommandLayout kCommandLayouts[] = {
    // opcode name         handler            operands after the opcode
    {0x00, "NOP",       nullptr,           {}},
    {0x01, "GOTO",      handle_goto,       {JumpTarget}},
    {0x02, "CLEAR",     handle_clear,      {}},
    {0x03, "TEXT",      handle_text,       {Column, Row, TextItem}},
    {0x04, "MENU",      handle_menu,       {Column, Row, MenuDefault, MenuItems, MenuOptions}},
    {0x05, "IF",        handle_if,         {Condition, JumpTarget}},
    {0x06, "INPUT",     handle_input,      {Column, Row, InputMode, FieldRef, KeyList}},
    {0x07, "SET",       handle_set,        {FieldRef, SetOperator, SetSource}},
    {0x08, "PUTDATA",   handle_putdata,    {TableNumber}},
    {0x09, "STOREDATA", handle_storedata,  {TableNumber}},
    {0x0A, "SEND",      handle_send,       {FileName}},          // empty name: DATA
    {0x0B, "DELETE",    handle_delete,     {FileName}},          // empty name: DATA
    {0x0C, "WAITKEY",   handle_waitkey,    {}},
    {0x0D, "LOOKUPV",   handle_lookupv,    {ValueRef, FileName, FieldRef}},  // key, file, searched field
    {0x0E, "FIND",      handle_find,       {ValueRef, FileName, FieldRef}},
    {0x0F, "RECEIVE",   handle_receive,    {FileName}},
    {0x10, "CONFIG",    handle_config,     {ConfigCode, Text}},
    {0x11, "INKEY",     handle_inkey,      {Column, Row, KeyList}},
    {0x12, "BEEP",      handle_beep,       {}},
    {0x13, "FILTER",    handle_filter,     {FieldRef, Text, FilterMode}},
    {0x14, "STORE",     handle_store,      {FileName, TableNumber, ValueRef}},  // record number last
    {0x15, "LOAD",      handle_load,       {FileName, TableNumber, ValueRef}},
    {0xF0, "DATADEF",   handle_datadef,    {FieldList}},
    {0xFE, "DEBUG",     handle_debug,      {}},
    {0xFF, "END",       nullptr,           {}},                  // tested by the loop itself, never dispatched
};


// The opcode of a command named in the table, for code that names commands:
// a name the table lacks does not compile.
consteval uint8_t opcode_of(const char* name) {
  for (const CommandLayout& command : kCommandLayouts) {
    const char* a = command.name;
    const char* b = name;
    while (*a != 0 && *a == *b) ++a, ++b;
    if (*a == *b) return command.opcode;
  }
  throw "no such command";
}

constexpr uint8_t kEndOpcode = opcode_of("END");

// IF: the condition byte's bit 7 is the jump sense, the rest the code.
constexpr uint8_t kConditionSense = 0x80;
constexpr uint8_t kConditionCodeMask = 0x7F;

struct ConditionLayout {
  uint8_t code;
  OperandKind operands[2];
};

// Every other code has no operands and never holds.
inline constexpr ConditionLayout kConditionLayouts[] = {
    // code  operands between the condition byte and the jump target
    {1,  {ResultValue}},         // ResultCode equals the byte
    {2,  {}},                    // DATA holds at least one byte
    {3,  {FieldRef}},            // the field is empty, or numeric and zero
    {4,  {FileName}},            // the file holds at least one byte
    {5,  {BarcodeValue}},        // BarcodeType equals the byte
    {6,  {FlagMask}},            // every bit of the mask is set in InputFlags
    {65, {ValueRef, ValueRef}},  // first equals second
    {66, {ValueRef, ValueRef}},  // first differs from second
    {67, {ValueRef, ValueRef}},  // first is less than second
    {68, {ValueRef, ValueRef}},  // first is less than or equal to second
};

// A ValueRef's first byte 1 to 30 is a table number; SET takes 31 as the start
// of a system value.
constexpr uint8_t kValueRefLastTable = 30;
constexpr uint8_t kSystemValue = 31;

struct SystemValueLayout {
  uint8_t code;
  OperandKind operands[1];
};

// Any other code byte reads nothing more.
inline constexpr SystemValueLayout kSystemValueLayouts[] = {
    {1, {}},             // free space of drive A: in KiB
    {2, {TableNumber}},  // the table's record length
    {3, {FileName}},     // the file's size in bytes
};

// TEXT: the attribute byte's high nibble is the kind of item, the low nibble
// the display attribute (1 inverted).
constexpr uint8_t kTextKindMask = 0xF0;
constexpr uint8_t kTextAttributeMask = 0x0F;

struct TextKindLayout {
  uint8_t kind;
  OperandKind operands[1];
};

constexpr uint8_t kTextLiteral = 0x00;
constexpr uint8_t kTextField = 0x10;
constexpr uint8_t kTextKeyLabel = 0x20;

// Any other kind reads no item.
inline constexpr TextKindLayout kTextKindLayouts[] = {
    {kTextLiteral,  {ScreenText}},  // literal text
    {kTextField,    {FieldRef}},    // a field's value
    {kTextKeyLabel, {KeyNumber}},   // a key's label
};

// DATADEF: each definition is a type byte and the type's layout; a byte 0
// where the next type is expected ends the list.
constexpr uint8_t kFieldListEnd = 0x00;
constexpr uint8_t kInitialValueMark = '=';

struct FieldTypeLayout {
  uint8_t type;
  OperandKind operands[4];
};

// Any other type reads its format byte only.
inline constexpr FieldTypeLayout kFieldTypeLayouts[] = {
    {'N', {FieldFormat, IntDigits, Decimals, InitialValue}},
    {'A', {FieldFormat, Width, InitialValue}},
    {'C', {FieldFormat, Constant}},
    {'D', {FieldFormat}},
    {'T', {FieldFormat}},
};
inline constexpr OperandKind kOtherFieldTypeLayout[] = {FieldFormat};

constexpr const CommandLayout* find_command(uint8_t opcode) {
  for (const auto& layout : kCommandLayouts)
    if (layout.opcode == opcode) return &layout;
  return nullptr;
}

constexpr const ConditionLayout* find_condition(uint8_t code) {
  for (const auto& layout : kConditionLayouts)
    if (layout.code == code) return &layout;
  return nullptr;
}

constexpr const SystemValueLayout* find_system_value(uint8_t code) {
  for (const auto& layout : kSystemValueLayouts)
    if (layout.code == code) return &layout;
  return nullptr;
}

constexpr const TextKindLayout* find_text_kind(uint8_t kind) {
  for (const auto& layout : kTextKindLayouts)
    if (layout.kind == kind) return &layout;
  return nullptr;
}

constexpr const FieldTypeLayout* find_field_type(uint8_t type) {
  for (const auto& layout : kFieldTypeLayouts)
    if (layout.type == type) return &layout;
  return nullptr;
}

// Walks operand bytes without interpreting them; reading past the end of the
// bytes marks the walk as overrun instead.
class LayoutWalker {
 public:
  constexpr LayoutWalker(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  constexpr size_t position() const { return position_; }
  constexpr bool overrun() const { return overrun_; }

  constexpr uint8_t next() {
    if (position_ >= size_) {
      overrun_ = true;
      return 0;
    }
    return bytes_[position_++];
  }

  constexpr void skip_text() {
    while (next() != 0) {
    }
  }

  template <size_t N>
  constexpr void skip_all(const OperandKind (&kinds)[N]) {
    for (OperandKind kind : kinds)
      if (kind != None) skip(kind);
  }

  constexpr void skip(OperandKind kind) {
    switch (kind) {
      case None: return;
      case FieldRef:
      case JumpTarget: next(); next(); return;
      case FileName:
      case Text:
      case ScreenText:
      case MenuOptions:
      case Constant:
      case KeyList: skip_text(); return;
      case ValueRef: skip_value_ref(); return;
      case MenuItems: skip_menu_items(); return;
      case Condition: skip_condition(); return;
      case SetSource: skip_set_source(); return;
      case TextItem: skip_text_item(); return;
      case FieldList: skip_field_list(); return;
      case FieldDefinition: skip_field_definition(next()); return;
      case InitialValue: skip_initial_value(); return;
      default: next(); return;  // the one-byte kinds
    }
  }

 private:
  constexpr void skip_value_ref() {
    uint8_t first = next();
    if (first >= 1 && first <= kValueRefLastTable) next();
    else if (first != 0) skip_text();
  }

  constexpr void skip_menu_items() {
    while (!overrun_ && next() != 0) skip_text();
  }

  constexpr void skip_condition() {
    const ConditionLayout* layout = find_condition(next() & kConditionCodeMask);
    if (layout != nullptr) skip_all(layout->operands);
  }

  constexpr void skip_set_source() {
    uint8_t first = next();
    if (first >= 1 && first <= kValueRefLastTable) {
      next();
    } else if (first == kSystemValue) {
      const SystemValueLayout* layout = find_system_value(next());
      if (layout != nullptr) skip_all(layout->operands);
    } else if (first != 0) {
      skip_text();
    }
  }

  constexpr void skip_text_item() {
    const TextKindLayout* layout = find_text_kind(next() & kTextKindMask);
    if (layout != nullptr) skip_all(layout->operands);
  }

  constexpr void skip_field_definition(uint8_t type) {
    const FieldTypeLayout* layout = find_field_type(type);
    if (layout != nullptr) skip_all(layout->operands);
    else skip_all(kOtherFieldTypeLayout);
  }

  // The first byte is always a type; afterwards 0 ends the list.
  constexpr void skip_field_list() {
    uint8_t type = next();
    while (!overrun_) {
      skip_field_definition(type);
      type = next();
      if (type == kFieldListEnd) return;
    }
  }

  constexpr void skip_initial_value() {
    if (position_ >= size_) {
      overrun_ = true;
      return;
    }
    if (bytes_[position_] != kInitialValueMark) return;
    next();
    skip_text();
  }

  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
  bool overrun_ = false;
};

// Bytes of the command at bytes[0], opcode included, as the handler reads
// them; 0 for an opcode without a command or a command that does not end
// within size bytes.
constexpr size_t command_size(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const CommandLayout* layout = find_command(bytes[0]);
  if (layout == nullptr) return 0;
  LayoutWalker walker(bytes + 1, size - 1);
  walker.skip_all(layout->operands);
  return walker.overrun() ? 0 : walker.position() + 1;
}

}  // namespace command_layout
