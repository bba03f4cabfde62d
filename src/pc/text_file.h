// DOS text files. Writing puts CR LF after every line and adds no Ctrl-Z. Reading takes the
// lines as LineEndRule says (CR, CR LF and LF line ends; an LF right after a CR LF is a
// character); a Ctrl-Z (0x1A) or the physical end ends the file.
//
// Errors are sticky, as with the I/O result of the run time: after a failure every further
// read gives an empty string or 0 and every write does nothing, until TakeError is called.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/line_ends.h"
#include "pc/short_string.h"

namespace pc {

class Dos;

// Takes a whole number field: an optional sign, then decimal digits or "$" and hex digits,
// fitting 32 bits. Returns false for anything else (an empty text included).
bool ParseInteger(std::string_view text, std::int32_t& value);

class TextFile {
 public:
  // Binds the file to a DOS path; nothing is opened yet. `read_chunk` is the read size.
  TextFile(Dos& dos, std::string_view path, std::size_t read_chunk = 4096);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opening returns 0 or the DOS error code (it is also kept as the sticky error).
  int Reset();    // open for reading
  int Rewrite();  // create or empty, for writing
  int Append();   // open for writing at the end; a Ctrl-Z in the last 128 bytes is cut off first
  // Closes the file (a failed close is kept as the sticky error).
  void Close();
  bool IsOpen() const { return handle_ >= 0; }

  // --- reading
  // True at the physical end or at a Ctrl-Z.
  bool Eof();
  // Reads the rest of the current line: at most `capacity` bytes are kept, the rest of the
  // line and its line end are skipped. At the end of the file the result is empty.
  void ReadLine(ShortString& line, std::size_t capacity = ShortString::kCapacity);
  // Skips the rest of the current line and its line end.
  void SkipLine();
  // Reads one character; at the end of the file it is Ctrl-Z. Line ends are characters too,
  // the LF of a CR LF included.
  std::uint8_t ReadChar();
  // Reads the text of a number field: skips bytes 0x00-0x20 (line ends included) and takes
  // the following bytes above 0x20, at most 32. Returns false (empty token) at the end of
  // the file. Does not skip the rest of the line.
  bool ReadToken(std::string& token);
  // A number field: ReadToken, then ParseInteger. At the end of the file the value is 0
  // without error; text that is not a whole integer sets the error to 106 and gives 0.
  std::int32_t ReadInteger();
  // The 1-based line that the next byte read belongs to, and the line of the last token.
  int LineNumber() const { return line_number_; }
  int TokenLine() const { return token_line_; }

  // --- writing
  void Write(std::string_view text);
  void WriteLine(std::string_view text);

  // The first error since the last TakeError (0 for none), and clears it.
  int TakeError();
  int Error() const { return error_; }
  // Sets the sticky error unless one is pending already.
  void SetError(int code);
  const std::string& Path() const { return path_; }

 private:
  // Keeps a failed open as the sticky error; returns the error.
  int Opened(int error);
  int PeekByte();  // -1 at the physical end
  // What the next byte is by the line-end rule; kTextEnd at the physical end too.
  TextByte PeekKind();
  // Takes the next byte (there is one) through the line-end rule and counts a line end.
  void TakeByte();
  // Takes a line end and the LF that belongs to it, so that the next read starts on the
  // next line (ReadChar hands out such an LF when it takes the CR itself).
  void TakeLineEnd();
  // Passes over an LF that belongs to the line end before it.
  void SkipPartOfLineEnd();
  // True when the file cannot be read now: an error is pending, or it is not open for reading.
  bool Unreadable();
  bool Fill();
  void Flush();

  Dos& dos_;
  std::string path_;
  int handle_ = -1;
  bool writing_ = false;
  int error_ = 0;
  std::size_t read_chunk_;
  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;
  bool at_physical_end_ = false;
  LineEndRule line_ends_;
  int line_number_ = 1;
  int token_line_ = 0;
  std::string write_buffer_;
};

}  // namespace pc
