/*
 * Turns the bytes of a post file into records, and a new post back into text. Feed splits the
 * bytes into lines and fills the current field; StartRecord opens a record at its first byte, and
 * EndLine moves on to the next field or, after the last one, hands the record to the callback,
 * which names the record to fill next. Feed can be called for piece after piece, with Finish after
 * the last to hand out a record cut short. Positions count from the start of the text across all
 * pieces.
 */
#include "posts/post_records.h"

#include <cstdint>

#include "host/ascii.h"

namespace wall {

namespace {

constexpr std::uint8_t kLastControlByte = 0x1F;
using namespace host::ascii;
constexpr int kAuthorLine = 0;

bool IsLineEndOrTextEnd(std::uint8_t byte) {
  return byte == pc::kCarriageReturn || byte == pc::kLineFeed || byte == pc::kEndOfText;
}

}  // namespace

int RecordLines(bool inter_bbs_mode) { return inter_bbs_mode ? kInterBbsRecordLines : kNormalRecordLines; }

PostRecordReader::PostRecordReader(int record_lines, PostRecord* into, RecordDone done)
    : record_lines_(record_lines), record_(into), done_(std::move(done)) {}

void PostRecordReader::SelectField() {
  pc::ShortString* fields[] = {&record_->Author, &record_->Line1, &record_->Line2, &record_->Origin};
  field_ = fields[line_in_record_];
  field_capacity_ = line_in_record_ == kAuthorLine ? kAuthorCapacity : kLineCapacity;
}

// Does nothing while a record is open, so Feed can call it for text and line ends alike; an empty
// author line therefore opens a record too. Clearing all four fields lets one record be reused
// without old text showing in lines that are missing.
void PostRecordReader::StartRecord(std::size_t at_bytes) {
  if (in_record_) return;
  in_record_ = true;
  next_record_start_bytes_ = at_bytes;
  for (pc::ShortString* field : {&record_->Author, &record_->Line1, &record_->Line2, &record_->Origin}) field->Clear();
  line_in_record_ = 0;
  SelectField();
}

void PostRecordReader::EndLine() {
  ++lines_;
  if (++line_in_record_ < record_lines_) {
    SelectField();
    return;
  }
  in_record_ = false;
  ++records_;
  // Set before the callback runs, so that the callback can ask RecordStartBytes about the record
  // it is given.
  record_start_bytes_ = next_record_start_bytes_;
  record_ = done_(*record_);
}

bool PostRecordReader::Feed(std::string_view bytes) {
  if (text_ended_) return false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (!IsLineEndOrTextEnd(byte)) {
      // A run of plain characters, taken at once.
      std::size_t end = at + 1;
      while (end < bytes.size() && !IsLineEndOrTextEnd(static_cast<std::uint8_t>(bytes[end]))) ++end;
      line_ends_.Take(byte);
      StartRecord(text_bytes_ + at);
      // With 75 bytes already in an author field of capacity 79, a run of 10 finds room for 4; the
      // other 6 are dropped, but the loop still steps past them.
      const std::size_t room = field_capacity_ - std::min(field_capacity_, field_->size());
      field_->Append(bytes.substr(at, std::min(room, end - at)));
      at = end - 1;
      continue;
    }
    switch (line_ends_.Take(byte)) {
      case pc::TextByte::kCharacter:
        StartRecord(text_bytes_ + at);
        if (field_->size() < field_capacity_) field_->PushByte(byte);
        break;
      case pc::TextByte::kLineEnd:
        StartRecord(text_bytes_ + at);
        EndLine();
        break;
      case pc::TextByte::kPartOfLineEnd:
        break;
      case pc::TextByte::kTextEnd:
        text_ended_ = true;
        text_bytes_ += at;
        return false;
    }
  }
  text_bytes_ += bytes.size();
  return true;
}

void PostRecordReader::Finish() {
  // Without this test, a text that stops right after a complete record would hand that record out
  // twice.
  if (!in_record_) return;
  in_record_ = false;
  ++records_;
  record_start_bytes_ = next_record_start_bytes_;
  record_ = done_(*record_);
}

std::vector<PostRecord> ParsePostRecords(std::string_view bytes, int record_lines) {
  std::vector<PostRecord> records;
  PostRecord record;
  PostRecordReader reader(record_lines, &record, [&](PostRecord& done) {
    records.push_back(done);
    return &done;
  });
  reader.Feed(bytes);
  reader.Finish();
  return records;
}

std::string PrintableField(std::string_view field) {
  std::string kept;
  kept.reserve(field.size());
  for (char c : field) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte > kLastControlByte && byte != kDelete) kept.push_back(c);
  }
  return kept;
}

std::string FormatNewRecord(const PostRecord& record, int record_lines) {
  std::string text;
  const pc::ShortString* fields[] = {&record.Author, &record.Line1, &record.Line2, &record.Origin};
  for (int line = 0; line < record_lines; ++line) {
    text += PrintableField(fields[line]->view());
    text += kDosLineEnd;
  }
  return text;
}

PostFileShape ShapeOf(const PostRecordReader& reader, std::size_t file_bytes) {
  PostFileShape shape;
  shape.file_bytes = file_bytes;
  shape.text_bytes = reader.TextBytes();
  shape.lines = reader.Lines();
  shape.records = reader.Records();
  shape.ends_in_line = reader.EndsInLine();
  return shape;
}

}  // namespace wall
