/*
 * Translates source text into the bytes of a program, together with a listing, symbols, errors and
 * warnings. Reading the lines turns them into units in program order; after the last line the
 * units get offsets, the labels take the offsets of their units, and jump operands are changed
 * from label names to absolute numbers. This order is fixed, as a jump may name a label further
 * down and a label's offset depends on the sizes of the units before it. Errors gather in one list
 * through the passes, and bytes and warnings are produced only when that list stays empty.
 */
#include "language/assembler.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "language/name_suggestion.h"
#include "language/source_parser.h"
#include "language/source_warnings.h"
#include "language/warning_names.h"

namespace language {

namespace cl = command_layout;

namespace {

constexpr uint8_t kDatadefOpcode = command_layout::opcode_of("DATADEF");

// One piece of output in program order: a command, or the bytes of a DB.
struct Unit {
  bool is_data = false;
  Instruction instruction;
  Bytes data;
  int line = 0;
  size_t offset = 0;
  std::vector<Label> labels;  // defined at this unit's first byte
  bool incomplete = false;    // a line of it is in error
};

// Holds the state of one assembly. The passes fill the members step by step and run moves some of
// them into the result, so an object serves for a single run.
class Assembler {
 public:
  Assembly run(std::string_view source) {
    std::vector<std::string_view> lines = split_lines(source);
    // These are views into source, read again for the nowarn comments, so source must stay alive
    // until run returns.
    lines_ = lines;
    for (size_t i = 0; i < lines.size(); ++i) read_line(lines[i], static_cast<int>(i) + 1);
    close_units();
    place_units();
    define_labels();
    for (Unit& unit : units_) {
      if (unit.is_data) continue;
      // Incomplete units are resolved too, so that their labels count as used and unknown names
      // are reported; just the check of the whole instruction is skipped for them.
      resolve_targets(unit.instruction);
      if (unit.incomplete) continue;
      for (Problem& problem : check_instruction(unit.instruction)) errors_.push_back(std::move(problem));
    }
    Assembly result;
    result.trailer = trailer_;
    // Errors were collected pass by pass; sorting puts them in source order, and the stable sort
    // keeps the order of those at the same position.
    sort_problems(errors_);
    result.errors = std::move(errors_);
    if (result.errors.empty()) {
      emit(result);
      describe_tables(result);
      result.warnings = warnings();
    }
    // Moved last because warnings() still reads symbols_.
    result.symbols = std::move(symbols_);
    return result;
  }

 private:
  void error(SourcePosition where, std::string message) { errors_.push_back({where, std::move(message)}); }

  static void sort_problems(std::vector<Problem>& problems) {
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
      return a.where.line != b.where.line ? a.where.line < b.where.line : a.where.column < b.where.column;
    });
  }

  std::vector<Problem> warnings() const {
    // The view holds pointers to the instructions in units_, so units_ must not change while
    // find_warnings uses it.
    ProgramView program;
    program.jump_targets = jump_targets_;
    for (const auto& [name, definition] : labels_) program.labels[name] = definition.first;
    program.file_size = end_offset_ + (trailer_ ? kTrailerSize : 0);
    program.trailer = trailer_;
    for (const Unit& unit : units_)
      program.commands.push_back({unit.is_data ? nullptr : &unit.instruction, unit.offset, unit_size(unit), unit.line});
    std::vector<Problem> found = find_warnings(program);
    for (const Symbol& symbol : symbols_)
      if (symbol.kind == SymbolKind::Label && !used_labels_.count(symbol.name))
        found.push_back({label_positions_.at(symbol.name),
                         "label '" + symbol.name + "' is never used: no GOTO or IF names it", "unused-label"});
    for (const auto& [name, where] : constant_positions_)
      if (!used_names_.count(name))
        found.push_back({where, "'" + name + "' is defined with EQU and never used: no command reads it", "unused-name"});
    // Filtering comes before sorting because it also appends warnings of its own.
    found = unsilenced(found);
    sort_problems(found);
    return found;
  }

  // Drops the warnings a line's nowarn comment names, and warns of names in
  // such comments that no warning has.
  std::vector<Problem> unsilenced(const std::vector<Problem>& found) const {
    std::vector<Problem> kept;
    for (const Problem& warning : found) {
      const size_t line = static_cast<size_t>(warning.where.line);
      const std::vector<std::string> names = line >= 1 && line <= lines_.size() ? silenced_names(lines_[line - 1])
                                                                               : std::vector<std::string>{};
      if (std::find(names.begin(), names.end(), warning.warning) == names.end()) kept.push_back(warning);
    }
    // These are added after the filter, so a nowarn comment cannot silence the warning about its
    // own names.
    for (size_t i = 0; i < lines_.size(); ++i)
      for (const std::string& name : silenced_names(lines_[i]))
        if (!is_warning_name(name))
          kept.push_back({{static_cast<int>(i) + 1, static_cast<int>(lines_[i].rfind("nowarn")) + 1},
                          "the nowarn comment names '" + name + "', which is no warning's name" +
                              did_you_mean(name, all_warning_names()),
                          "unknown-warning"});
    return kept;
  }

  void describe_tables(Assembly& result) const {
    for (const Unit& unit : units_) {
      if (unit.is_data || unit.instruction.opcode != kDatadefOpcode) continue;
      // Tables are numbered from 1 in program order: the third DATADEF becomes table 3.
      int table = static_cast<int>(result.tables.size()) + 1;
      result.tables.push_back({table, unit.line, unit.instruction.operands[0].parts});
    }
  }

  void define_constant(const Statement& statement) {
    // emplace keeps an existing entry, so after a double definition the first value stays in force
    // and its line goes into the message.
    auto [it, added] = constants_.emplace(statement.name, statement.constant);
    if (!added) {
      error(statement.where, "'" + statement.name + "' is defined twice (first on line " +
                                 std::to_string(it->second.line) + ")");
      return;
    }
    constant_positions_[statement.name] = statement.where;
    const Constant& constant = statement.constant;
    // For a field the symbol's value is its table number, with the field number beside it; for a
    // plain constant it is the constant's value.
    symbols_.push_back({statement.name, constant.is_field ? SymbolKind::Field : SymbolKind::Number,
                        constant.is_field ? constant.table : constant.value, constant.field, statement.where.line});
  }

  void read_line(std::string_view text, int line) {
    // The parser gets the constants collected so far, so a line can use just those EQU names that
    // were defined above it.
    ParsedLine parsed = parse_line(text, line, constants_);
    Statement& statement = parsed.statement;
    for (Problem& problem : parsed.errors) error(problem.where, std::move(problem.message));
    used_names_.insert(parsed.names_used.begin(), parsed.names_used.end());
    bool failed = !parsed.errors.empty();
    // A FIELD with a label is excluded here and ends up as an error in the switch below.
    bool field = statement.kind == StatementKind::Field && statement.labels.empty();
    if (field && open_datadef_) {
      // While open_datadef_ is set the last unit is the DATADEF, since add_unit is reached only
      // after the flag is cleared and sets it anew for a DATADEF alone.
      units_.back().instruction.operands[0].parts.push_back(std::move(statement.field));
      return;
    }
    // Blank lines and comments, and lines in error, keep a DATADEF open; one
    // with a field in error is incomplete and not checked further.
    if (statement.kind == StatementKind::Constant) {
      // Returns before the flags are touched, so an EQU between two FIELD lines leaves the DATADEF
      // open.
      define_constant(statement);
      return;
    }
    if (statement.kind == StatementKind::None && statement.labels.empty()) {
      // The flag survives blank lines and comments, so a failed line followed by a comment still
      // keeps the FIELD lines below it quiet.
      after_failure_ = after_failure_ || failed;
      if (failed && open_datadef_) units_.back().incomplete = true;
      return;
    }
    // The failed line may have been the DATADEF itself; reporting each of its fields would only
    // repeat that one error.
    if (field && after_failure_) return;
    // Saved before the flag is cleared, as the FIELD case needs it to choose its message.
    bool was_open = open_datadef_;
    open_datadef_ = false;
    after_failure_ = failed;
    // Labels wait here until the next unit takes them, so several label lines in a row name the
    // same offset.
    for (Label& label : statement.labels) pending_labels_.push_back(std::move(label));
    switch (statement.kind) {
      case StatementKind::None:
      case StatementKind::Constant: break;
      // Holds for the whole program, wherever the line stands.
      case StatementKind::NoTrailer: trailer_ = false; break;
      case StatementKind::Field:
        error(statement.where, was_open ? "a label cannot stand between the fields of a DATADEF"
                                        : "FIELD must follow DATADEF or another FIELD");
        break;
      case StatementKind::Data: add_unit(true, {}, std::move(statement.data), line); break;
      case StatementKind::Instruction:
        open_datadef_ = statement.instruction.opcode == kDatadefOpcode;
        add_unit(false, std::move(statement.instruction), {}, line);
        break;
    }
  }

  void add_unit(bool is_data, Instruction instruction, Bytes data, int line) {
    Unit unit;
    unit.is_data = is_data;
    unit.instruction = std::move(instruction);
    unit.data = std::move(data);
    unit.line = line;
    unit.labels = std::move(pending_labels_);
    // A moved-from vector has no guaranteed content; clearing it keeps these labels from reaching
    // the next unit as well.
    pending_labels_.clear();
    units_.push_back(std::move(unit));
  }

  // Labels after the last command name the end of the program.
  void close_units() {
    end_labels_ = std::move(pending_labels_);
  }

  // Sizes are first taken before the jump targets are resolved, so the encoded length of an
  // instruction must not depend on the value of a target; otherwise the offsets of the units
  // behind it would be wrong.
  size_t unit_size(const Unit& unit) const {
    return unit.is_data ? unit.data.size() : encode_instruction(unit.instruction).size();
  }

  void place_units() {
    size_t offset = 0;
    size_t trailer = trailer_ ? kTrailerSize : 0;
    bool reported = false;
    for (Unit& unit : units_) {
      unit.offset = offset;
      offset += unit_size(unit);
      // Reported once, at the first line that goes past the capacity. The trailer is counted at
      // every line: 4086 bytes of units and ten of trailer just fit, 4087 do not.
      if (!reported && offset + trailer > kProgramCapacity) {
        reported = true;
        error({unit.line, 1}, "the program does not fit: with this line it needs " + std::to_string(offset + trailer) +
                                  " bytes" + (trailer ? " including the ten trailer bytes" : "") +
                                  ", more than the 4096 the loader reads");
      }
    }
    end_offset_ = offset;
  }

  void define_label(const Label& label, size_t offset) {
    // Labels and EQU names share one name space. As this runs after all lines are read, an EQU
    // below the label clashes too.
    if (auto constant = constants_.find(label.name); constant != constants_.end()) {
      error(label.where, "'" + label.name + "' is already defined with EQU on line " +
                             std::to_string(constant->second.line) + ": a label needs a name of its own");
      return;
    }
    // The first definition stays, so jumps resolve to it even when a second one is reported.
    auto [it, added] = labels_.emplace(label.name, std::make_pair(offset, label.where.line));
    if (!added) {
      error(label.where, "label '" + label.name + "' is defined twice (first on line " +
                             std::to_string(it->second.second) + ")");
      return;
    }
    label_positions_[label.name] = label.where;
    symbols_.push_back({label.name, SymbolKind::Label, static_cast<long>(offset), 0, label.where.line});
  }

  void define_labels() {
    for (const Unit& unit : units_)
      for (const Label& label : unit.labels) define_label(label, unit.offset);
    // These labels get the offset just behind the last unit, which is where the trailer starts if
    // there is one.
    for (const Label& label : end_labels_) define_label(label, end_offset_);
  }

  std::vector<std::string> label_names() const {
    std::vector<std::string> names;
    for (const auto& [name, definition] : labels_) names.push_back(name);
    return names;
  }

  // Must run once per instruction: the label stays in the operand while number changes from a
  // distance to an absolute target, so a second pass would add the label's offset again.
  void resolve_targets(Instruction& instruction) {
    for (Operand& operand : instruction.operands) {
      if (operand.kind != OperandKind::JumpTarget) continue;
      if (!operand.label.empty()) {
        auto it = labels_.find(operand.label);
        if (it == labels_.end()) {
          error(operand.where, "label '" + operand.label + "' is never defined" + did_you_mean(operand.label, label_names()));
          continue;
        }
        used_labels_.insert(operand.label);
        // With a label, number is the signed distance from it: a label at 120 and -4 give 116.
        long target = static_cast<long>(it->second.first) + operand.number;
        if (target < 0 || target > 0xFFFF) {
          // A negative number brings its own sign from to_string; a positive one needs the plus
          // added.
          error(operand.where, "jump target " + operand.label + (operand.number < 0 ? "" : "+") +
                                   std::to_string(operand.number) + " is " + std::to_string(target) +
                                   ", outside 0 to 65535");
          continue;
        }
        operand.number = static_cast<int>(target);
      }
      // Reached by plain numeric targets as well, which are absolute already.
      jump_targets_.insert(static_cast<size_t>(operand.number));
    }
  }

  void list(Assembly& result, int line, size_t offset, Bytes bytes) {
    // Bytes from the same source line as the last entry are joined to it and the entry keeps its
    // first offset, as for a field that stands on the DATADEF's own line.
    if (!result.listing.empty() && result.listing.back().line == line) {
      Bytes& listed = result.listing.back().bytes;
      listed.insert(listed.end(), bytes.begin(), bytes.end());
      return;
    }
    result.listing.push_back({line, offset, std::move(bytes)});
  }

  // DATADEF lists its opcode on its own line and each field on the FIELD line.
  void list_datadef(Assembly& result, const Unit& unit) {
    size_t offset = unit.offset;
    list(result, unit.line, offset++, {kDatadefOpcode});
    const Operand& fields = unit.instruction.operands[0];
    for (const Operand& field : fields.parts) {
      Bytes bytes;
      encode_operand(field, bytes);
      // The end marker is listed with the last field, recognised by its address in parts. These
      // bytes are encoded apart from those emit writes to the file, so both must follow the same
      // layout.
      if (&field == &fields.parts.back()) bytes.push_back(cl::kFieldListEnd);
      // The size is taken before the bytes are moved away.
      size_t size = bytes.size();
      list(result, field.where.line, offset, std::move(bytes));
      offset += size;
    }
  }

  void emit(Assembly& result) {
    for (const Unit& unit : units_) {
      Bytes bytes = unit.is_data ? unit.data : encode_instruction(unit.instruction);
      result.file.insert(result.file.end(), bytes.begin(), bytes.end());
      // Stored before the bytes are moved into the listing below, which would leave no size to
      // read.
      if (!unit.is_data) result.commands.push_back({unit.line, unit.offset, bytes.size()});
      if (!unit.is_data && unit.instruction.opcode == kDatadefOpcode) list_datadef(result, unit);
      else list(result, unit.line, unit.offset, std::move(bytes));
    }
    // Set even without a trailer; it then equals the file's size.
    result.trailer_offset = result.file.size();
    if (trailer_) result.file.insert(result.file.end(), kTrailerSize, kTrailerByte);
  }

  std::vector<std::string_view> lines_;
  std::vector<Unit> units_;
  std::vector<Label> pending_labels_;
  std::vector<Label> end_labels_;
  std::map<std::string, std::pair<size_t, int>> labels_;  // offset and line of definition
  std::map<std::string, SourcePosition> label_positions_;
  Constants constants_;
  std::set<std::string> used_labels_;
  std::map<std::string, SourcePosition> constant_positions_;
  std::set<std::string> used_names_;  // EQU names some line reads
  std::set<size_t> jump_targets_;
  // EQU names come first in line order, then labels in program order.
  std::vector<Symbol> symbols_;
  std::vector<Problem> errors_;
  size_t end_offset_ = 0;
  bool trailer_ = true;
  bool open_datadef_ = false;
  bool after_failure_ = false;  // FIELD lines after a line in error are not reported again
};

}  // namespace

Assembly assemble(std::string_view source) { return Assembler().run(source); }

namespace {
std::string format_problem(std::string_view file_name, const Problem& problem, const char* severity) {
  return std::string(file_name) + ":" + std::to_string(problem.where.line) + ":" + std::to_string(problem.where.column) +
         ": " + severity + ": " + problem.message;
}
}  // namespace

std::string format_error(std::string_view file_name, const Problem& problem) {
  return format_problem(file_name, problem, "error");
}

std::string format_warning(std::string_view file_name, const Problem& problem) {
  // A warning with a name ends in it, such as " [-Wunused-label]"; one without gets no suffix.
  return format_problem(file_name, problem, "warning") + (problem.warning.empty() ? "" : " [-W" + problem.warning + "]");
}

// The lines are views into source without their newline. "a\n\nb" gives "a", "" and "b", while a
// newline at the very end adds no empty line. A carriage return stays part of its line.
std::vector<std::string_view> split_lines(std::string_view source) {
  std::vector<std::string_view> lines;
  while (!source.empty()) {
    size_t end = source.find('\n');
    if (end == std::string_view::npos) end = source.size();
    lines.push_back(source.substr(0, end));
    // Without a final newline end + 1 would lie past the end; min limits the step to what is left.
    source.remove_prefix(std::min(end + 1, source.size()));
  }
  return lines;
}

}  // namespace language
