#pragma once
// Reads the comma- and line-break-delimited fields of the table file, one at a time.
//
// The rules:
// - spaces (U+0020 only) in front of a field are skipped;
// - a field runs up to, not including, the next comma, CR LF, lone LF or lone CR, and that
//   delimiter is consumed; so an empty line is an empty field;
// - the end of the data also ends a field, so a last field needs no line break;
// - a double quote is an ordinary character (the writer never quotes), and spaces at the
//   end of a field are kept, so a text reads back as it was written;
// - asking for a field when no byte at all is left fails with pastEndOfFileFailure();
// - a field longer than kMaxFieldBytes fails with fieldTooLongFailure() as soon as it is,
//   so that a file with no delimiter (a huge one, or a device) is never read into memory.

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// Far more than any Latin text of a letter needs (a whole file name is at most 255 bytes),
// yet little enough to hold in memory.
inline constexpr std::size_t kMaxFieldBytes = std::size_t{1024} * 1024;

class FieldReader {
  public:
    // Gives the next piece of the data, or an empty view at its end. May throw Failure.
    using Source = std::function<std::string_view()>;

    explicit FieldReader(std::string_view bytes);
    explicit FieldReader(Source source);

    // The next field's bytes, without its delimiter. Throws pastEndOfFileFailure() or
    // fieldTooLongFailure().
    std::string next();

  private:
    bool hasByte();

    std::string_view window_;
    std::size_t pos_ = 0;
    Source source_;
};

}  // namespace korvane
