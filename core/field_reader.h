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
// - asking for a field when no byte at all is left fails with pastEndOfFileFailure().

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

class FieldReader {
  public:
    // Gives the next piece of the data, or an empty view at its end. May throw Failure.
    using Source = std::function<std::string_view()>;

    explicit FieldReader(std::string_view bytes);
    explicit FieldReader(Source source);

    // The next field's bytes, without its delimiter. Throws pastEndOfFileFailure().
    std::string next();

  private:
    bool hasByte();

    std::string_view window_;
    std::size_t pos_ = 0;
    Source source_;
};

}  // namespace korvane
