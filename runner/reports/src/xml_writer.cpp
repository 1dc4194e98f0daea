/*
 * Makes arbitrary bytes fit for XML and collects the markup in one of two outputs. Text is first
 * decoded and stripped of characters XML forbids, then escaped according to where it will stand:
 * attribute, text or CDATA. StringXmlOut appends to a growing string and applies that escaping
 * itself. FixedXmlOut works inside storage given to it and does not allocate; it records its
 * output as a list of pieces and clears complete_ when something did not fit.
 */
#include "testrun/reports/internal/xml_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "testrun/platform/signal_safe_text.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::reports {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows, so
// they pass and the escaping further on deals with them.
bool is_forbidden_control(unsigned char byte) { return byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D; }

// U+FFFE and U+FFFF, the noncharacters XML 1.0 excludes from its character range.
bool is_forbidden_noncharacter(std::string_view text, std::size_t i) {
  // The length check comes first so that a sequence cut off at the end is not read past. The
  // replacement character ends in 0xBD and does not match, so it is not replaced itself.
  return i + 2 < text.size() && text[i] == '\xEF' && text[i + 1] == '\xBF' &&
         (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  // The separators passed in are not empty, so a position of zero means no hit, and text stays as
  // it was. Inserted text goes to out and is not searched again, which lets a replacement contain
  // the pattern it replaces.
  if (pos == 0) return;
  out.append(text, pos);
  text = std::move(out);
}

}  // namespace

std::string xml_safe_text(std::string_view bytes) {
  // Decoding first ensures valid UTF-8, so the three-byte test below cannot match across two
  // characters.
  std::string text = text::lossy_utf8(bytes);
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t width = 0;
    if (is_forbidden_control(byte)) {
      width = 1;
    } else if (is_forbidden_noncharacter(text, i)) {
      width = 3;
    } else {
      continue;
    }
    out.append(text, copied, i - copied);
    out.append(REPLACEMENT);
    copied = i + width;
    // The loop's own increment then lands on the first byte after the replaced character. For
    // "a\x01b" the hit is at 1, "a" and the replacement are appended, copied becomes 2 and the
    // scan goes on at "b".
    i = copied - 1;
  }
  // A hit sets copied to at least 1, so zero means nothing was replaced and the decoded text can
  // be returned whole.
  if (copied == 0) return text;
  out.append(text, copied);
  return out;
}

namespace {

// What each kind of content must spell as a reference: markup in all of them, and the white
// space a parser would otherwise normalise away.
enum class Content : std::uint8_t { Attribute, ExactAttribute, Text };

void append_escaped(std::string& out, std::string_view bytes, Content content) {
  const std::string text = xml_safe_text(bytes);
  // Text counts as exact too: a bare carriage return there would be read back as a line feed, so
  // it is spelled as a reference.
  const bool exact = content != Content::Attribute;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        if (content == Content::Text) {
          out += c;
        } else {
          out += "&quot;";
        }
        break;
      case '>':
        // Only "]]>" must not appear in text; every ">" is simpler and as valid.
        if (content == Content::Text) {
          out += "&gt;";
        } else {
          out += c;
        }
        break;
      case '\n':
        // Spelled as a reference in all three kinds, since a parser turns a bare line break in an
        // attribute into a space.
        out += "&#xA;";
        break;
      case '\r':
        if (exact) {
          out += "&#xD;";
        } else {
          out += c;
        }
        break;
      case '\t':
        if (content == Content::ExactAttribute) {
          out += "&#x9;";
        } else {
          out += c;
        }
        break;
      default:
        out += c;
        break;
    }
  }
}

}  // namespace

void append_xml_attribute(std::string& out, std::string_view bytes) { append_escaped(out, bytes, Content::Attribute); }

void append_exact_xml_attribute(std::string& out, std::string_view bytes) {
  append_escaped(out, bytes, Content::ExactAttribute);
}

void append_xml_text(std::string& out, std::string_view bytes) { append_escaped(out, bytes, Content::Text); }

namespace {

void append_cdata_sections(std::string& out, std::string_view bytes, bool exact) {
  // References are not recognised inside CDATA, so whatever needs one has to close the section,
  // stand outside it and open a new one.
  std::string text = xml_safe_text(bytes);
  // The order matters: later steps must not split what earlier ones produced.
  replace_all(text, "]]>", "]]]]><![CDATA[>");
  // Splits the pair across two sections: "<" ends the first and "?" starts the second.
  replace_all(text, "<?", "<]]><![CDATA[?");
  replace_all(text, "\n", "]]>&#xA;<![CDATA[");
  if (exact) replace_all(text, "\r", "]]>&#xD;<![CDATA[");
  // Two line breaks in a row leave an empty section between their references, and this removes it.
  // The outer markers are added afterwards, so text that ends in a line break still ends with an
  // empty section.
  replace_all(text, "<![CDATA[]]>", "");
  out += "<![CDATA[";
  out += text;
  out += "]]>";
}

}  // namespace

void append_cdata(std::string& out, std::string_view bytes) { append_cdata_sections(out, bytes, false); }

void append_exact_cdata(std::string& out, std::string_view bytes) { append_cdata_sections(out, bytes, true); }

void StringXmlOut::value(std::string_view bytes) {
  if (exact_) {
    append_exact_xml_attribute(out_, bytes);
  } else {
    append_xml_attribute(out_, bytes);
  }
}

void StringXmlOut::cdata(std::string_view bytes) {
  if (exact_) {
    append_exact_cdata(out_, bytes);
  } else {
    append_cdata(out_, bytes);
  }
}

void StringXmlOut::number(std::uint64_t value) {
  // Twenty digits are enough for the largest 64-bit value, 18446744073709551615. No terminator is
  // needed because the length is passed along.
  char digits[20];
  const std::size_t length = platform::append_decimal(digits, 0, sizeof digits, value);
  out_.append(digits, length);
}

void FixedXmlOut::raw(std::string_view bytes) noexcept {
  if (bytes.empty()) return;
  // Bytes that do not fit are dropped as a whole, never in part, and complete_ records the loss. A
  // free entry in pieces_ is needed only when the last piece cannot be extended.
  if (storage_.size() - used_ < bytes.size() || (!last_is_stored_ && count_ == pieces_.size())) {
    complete_ = false;
    return;
  }
  char* const at = storage_.data() + used_;
  for (std::size_t i = 0; i < bytes.size(); ++i) at[i] = bytes[i];
  used_ += bytes.size();
  // Stored bytes lie one after another, so consecutive calls extend the same piece. raw("<a"),
  // raw(">"), kept(x), raw("</a>") use three pieces: "<a>", x and "</a>".
  if (last_is_stored_) {
    std::string_view& last = pieces_[count_ - 1];
    last = std::string_view(last.data(), last.size() + bytes.size());
    return;
  }
  pieces_[count_++] = std::string_view(at, bytes.size());
  last_is_stored_ = true;
}

void FixedXmlOut::kept(std::string_view bytes) noexcept {
  if (bytes.empty()) return;
  if (count_ == pieces_.size()) {
    complete_ = false;
    return;
  }
  // Only the view is recorded, not the bytes, so they must stay valid and unchanged for as long as
  // the pieces are used. It costs no storage, whatever the length.
  pieces_[count_++] = bytes;
  // Makes the next raw call open a new piece; extending this one would run past memory that
  // belongs to someone else.
  last_is_stored_ = false;
}

void FixedXmlOut::number(std::uint64_t value) noexcept {
  char digits[20];
  const std::size_t length = platform::append_decimal(digits, 0, sizeof digits, value);
  raw(std::string_view(digits, length));
}

}  // namespace testrun::reports
