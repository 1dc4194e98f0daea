// Feeds arbitrary bytes (as captured output would be) to the JSON and XML writers and
// checks what consumers rely on: the JSON string holds no raw control byte and is valid
// UTF-8; the CDATA form holds no raw line feed and reads back, section by section, as the
// text an XML document can carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testrun/reports/internal/json_writer.hpp"
#include "testrun/reports/internal/xml_writer.hpp"
#include "testrun/text/utf8.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Reads back what an XML parser would: the contents of each CDATA section, and a line
// feed for each character reference between sections.
std::string read_cdata(std::string_view text) {
  constexpr std::string_view open = "<![CDATA[";
  constexpr std::string_view close = "]]>";
  constexpr std::string_view line_feed = "&#xA;";
  std::string out;
  while (!text.empty()) {
    if (text.starts_with(open)) {
      text.remove_prefix(open.size());
      const std::size_t end = text.find(close);
      check(end != std::string_view::npos);
      out.append(text.substr(0, end));
      text.remove_prefix(end + close.size());
    } else {
      check(text.starts_with(line_feed));
      out += '\n';
      text.remove_prefix(line_feed.size());
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string json;
  testrun::reports::append_json_escaped(json, bytes);
  check(testrun::text::is_valid_utf8(json));
  for (const char c : json) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20 && byte != 0x7F);
  }

  std::string cdata;
  testrun::reports::append_cdata(cdata, bytes);
  check(testrun::text::is_valid_utf8(cdata));
  check(cdata.find('\n') == std::string::npos);
  check(read_cdata(cdata) == testrun::reports::xml_safe_text(bytes));

  std::string attribute;
  testrun::reports::append_xml_attribute(attribute, bytes);
  check(attribute.find_first_of("\"<\n") == std::string::npos);
  return 0;
}
