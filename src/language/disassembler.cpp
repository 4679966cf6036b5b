/*
 * Turns the bytes of a macro file back into source text, with labels for jump targets and optional
 * byte comments. The Disassembler first cuts the program into pieces, commands where decoding and
 * the operand checks succeed and data elsewhere. It then collects the jump targets, breaks the
 * data at them and writes the lines. The passes share pieces_ and labels_ and must run in this
 * order: a jump can point forward, so all labels have to be known before data is split or a target
 * is named.
 */
#include "language/disassembler.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "language/assembler.h"
#include "language/operand_checks.h"
#include "language/source_writer.h"

namespace language {

namespace cl = command_layout;

namespace {

constexpr size_t kDataBytesPerLine = 8;

// A stretch of the program: one command, or data bytes.
struct Piece {
  size_t offset = 0;
  size_t size = 0;
  bool is_command = false;
  Instruction instruction;
  // Empty on the lines that continue a stretch of data, so that the reason appears once.
  std::string note;   // why bytes are data, shown on the line
  // Keeps the reason even where note is empty, so that the next byte can still be compared with
  // it.
  std::string group;  // the note of the data these bytes came from
};

std::string hex_offset(size_t offset) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04zX", offset);
  return buffer;
}

// The size test must come first, since end() - kTrailerSize would otherwise lie before the start
// of a short file.
bool has_trailer(const Bytes& file) {
  return file.size() >= kTrailerSize &&
         std::all_of(file.end() - kTrailerSize, file.end(), [](uint8_t b) { return b == kTrailerByte; });
}

class Disassembler {
 public:
  // program_size_ is computed from trailer_, so trailer_ must stay declared before it: members are
  // initialised in the order of their declaration.
  Disassembler(const Bytes& file, const DisassemblyOptions& options)
      : file_(file), options_(options), trailer_(has_trailer(file)),
        program_size_(trailer_ ? file.size() - kTrailerSize : file.size()) {}

  // Meant for one call per object, because sweep appends to pieces_ without clearing it.
  std::string run() {
    sweep();
    collect_targets();
    split_data_at_targets();
    return write();
  }

 private:
  void add_data(size_t offset, size_t size, std::string note) {
    Piece piece;
    piece.offset = offset;
    piece.size = size;
    piece.note = std::move(note);
    pieces_.push_back(std::move(piece));
  }

  // The pieces come out in ascending order and cover the program without gaps or overlaps; the
  // later passes rely on this.
  void sweep() {
    size_t offset = 0;
    while (offset < program_size_) {
      const uint8_t* at = file_.data() + offset;
      const cl::CommandLayout* layout = cl::find_command(*at);
      if (layout == nullptr) {
        // Only this byte is given up; the sweep tries the next one as an opcode.
        add_data(offset, 1, "no command has this opcode");
        ++offset;
        continue;
      }
      // The size passed ends at the program, so trailer bytes are never taken as operands.
      std::optional<Decoded> decoded = decode_instruction(at, program_size_ - offset);
      if (!decoded) {
        add_data(offset, program_size_ - offset, std::string(layout->name) + " runs past the end of the program");
        break;
      }
      std::vector<Problem> problems = check_instruction(decoded->instruction);
      if (!problems.empty()) {
        // The bytes of a refused command stay data as a whole, and its jump targets get no labels
        // because collect_targets looks only at commands.
        add_data(offset, decoded->size, std::string(layout->name) + " the assembler refuses: " + problems[0].message);
      } else {
        Piece piece;
        piece.offset = offset;
        piece.size = decoded->size;
        piece.is_command = true;
        piece.instruction = std::move(decoded->instruction);
        pieces_.push_back(std::move(piece));
      }
      offset += decoded->size;
    }
  }

  // A target gets a label when it is the start of a command, a data byte, or
  // the end of the program.
  void collect_targets() {
    std::set<size_t> starts;
    for (const Piece& piece : pieces_) {
      if (!piece.is_command) {
        for (size_t i = 0; i < piece.size; ++i) starts.insert(piece.offset + i);
      } else {
        starts.insert(piece.offset);
      }
    }
    // Nothing starts at the end of the program, yet a jump may go there, so it is added by hand.
    starts.insert(program_size_);
    for (const Piece& piece : pieces_) {
      if (!piece.is_command) continue;
      // With a three-byte command at offset 4, a jump to 4 gets a label, while a jump to 5 hits
      // its middle and is written as @5.
      for (const Operand& operand : piece.instruction.operands)
        if (operand.kind == OperandKind::JumpTarget && starts.count(static_cast<size_t>(operand.number)))
          labels_.insert(static_cast<size_t>(operand.number));
    }
  }

  // Data lines break at labels and after a few bytes; bytes without a command
  // that follow each other share lines, and a note is shown where it changes.
  void split_data_at_targets() {
    std::vector<Piece> split;
    for (Piece& piece : pieces_) {
      if (piece.is_command) {
        split.push_back(std::move(piece));
        continue;
      }
      // Rebuilds the data byte by byte. Twenty bytes with one reason and a label on the sixth give
      // lines of 5, 8 and 7 bytes.
      for (size_t offset = piece.offset; offset < piece.offset + piece.size; ++offset) {
        Piece* last = split.empty() ? nullptr : &split.back();
        // Compares with group, not note, because the previous line may be a continuation whose
        // note is empty.
        bool adjacent = last && !last->is_command && last->offset + last->size == offset && last->group == piece.note;
        if (adjacent && !labels_.count(offset) && last->size < kDataBytesPerLine) {
          ++last->size;
          continue;
        }
        Piece line;
        line.offset = offset;
        line.size = 1;
        line.group = piece.note;
        line.note = adjacent ? "" : piece.note;
        split.push_back(std::move(line));
      }
    }
    pieces_ = std::move(split);
  }

  // Offset 300 becomes L012C if it has a label, otherwise @300 in decimal.
  std::string target_name(int offset) const {
    if (labels_.count(static_cast<size_t>(offset))) return "L" + hex_offset(static_cast<size_t>(offset));
    return "@" + std::to_string(offset);
  }

  // The offset in decimal, as the trace screens show it, and in hex.
  std::string bytes_comment(size_t offset, size_t size) const {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%4zu ", offset);
    std::string text = "; " + std::string(buffer) + hex_offset(offset) + " ";
    for (size_t i = 0; i < size; ++i) {
      std::snprintf(buffer, sizeof buffer, " %02X", file_[offset + i]);
      text += buffer;
    }
    return text;
  }

  void put(std::string& out, std::string line, size_t offset, size_t size, const std::string& note) {
    constexpr size_t kCommentColumn = 48;
    std::string comment;
    if (options_.addresses) comment = bytes_comment(offset, size);
    // A note is shown even when addresses are off, and then starts the comment itself.
    if (!note.empty()) comment += (comment.empty() ? "; " : "  ") + note;
    if (!comment.empty()) {
      // Pads to the comment column; a longer line gets one space, so 60 characters grow to 61 and
      // nothing is cut off.
      line.resize(std::max(line.size() + 1, kCommentColumn), ' ');
      line += comment;
    }
    out += line + "\n";
  }

  void write_command(std::string& out, const Piece& piece) {
    std::vector<std::string> lines = instruction_source(piece.instruction, [this](int offset) { return target_name(offset); });
    if (piece.instruction.opcode != 0xF0) {
      put(out, lines[0], piece.offset, piece.size, "");
      return;
    }
    // DATADEF: its opcode, then each field with its bytes; the last field takes the terminator.
    put(out, lines[0], piece.offset, 1, "");
    // The sizes of the fields are not stored, so each field is encoded again to measure it. For
    // fields of 5 and 7 bytes in a DATADEF at offset 20, the lines start at 20, 21 and 26, and the
    // last covers 8 bytes with the terminator.
    size_t offset = piece.offset + 1;
    const std::vector<Operand>& fields = piece.instruction.operands[0].parts;
    for (size_t i = 0; i < fields.size(); ++i) {
      Bytes bytes;
      encode_operand(fields[i], bytes);
      size_t size = bytes.size() + (i + 1 == fields.size() ? 1 : 0);
      put(out, lines[i + 1], offset, size, "field " + std::to_string(i + 1));
      offset += size;
    }
  }

  std::string write() {
    std::string out = "; " + (options_.file_name.empty() ? std::string("program") : options_.file_name) + ": " +
                      std::to_string(file_.size()) + " bytes";
    out += trailer_ ? ", the last ten of them the trailer\n" : ", without a trailer\n";
    if (file_.size() > kProgramCapacity) out += "; the loader reads only the first 4096 bytes of it\n";
    // Without this line, assembling the text again would add a trailer that the file did not have.
    if (!trailer_) out += source_line("NOTRAILER", "") + "\n";
    for (const Piece& piece : pieces_) {
      // Labels inside data are found here too, because the split made each of them the start of a
      // piece.
      if (labels_.count(piece.offset)) out += "L" + hex_offset(piece.offset) + ":\n";
      if (piece.is_command) write_command(out, piece);
      else put(out, data_source(file_.data() + piece.offset, piece.size), piece.offset, piece.size, piece.note);
    }
    // No piece begins at the end of the program, so the loop cannot write this label.
    if (labels_.count(program_size_)) out += "L" + hex_offset(program_size_) + ":\n";
    return out;
  }

  // Both references are borrowed, so the file and the options must outlive the object.
  const Bytes& file_;
  const DisassemblyOptions& options_;
  bool trailer_;
  size_t program_size_;
  std::vector<Piece> pieces_;
  std::set<size_t> labels_;
};

}  // namespace

std::string disassemble(const Bytes& file, const DisassemblyOptions& options) {
  return Disassembler(file, options).run();
}

}  // namespace language
