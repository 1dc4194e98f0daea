/*
 * Pins down, byte for byte, what the XML append functions and the element writer produce. The
 * first four tests run tables of input and expected output through the free functions, starting
 * each case from an empty string. The later ones drive XmlWriter over its two outputs:
 * StringXmlOut fills a std::string, while FixedXmlOut works inside storage and a piece list that
 * the caller supplies. An element ends when its Element object is destroyed, so the braces inside
 * those tests shape the document and cannot be tidied away.
 */
#include "testrun/reports/internal/xml_writer.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace {

TEST(XmlWriter, AttributeValuesEscapeWhatADoubleQuotedValueCannotHold) {
  struct AttrCase {
    std::string in;
    std::string out;
  };
  // A newline becomes a reference, but tab and carriage return stay raw, so an XML parser's
  // attribute normalization would read them back as spaces. The escape character, the invalid byte
  // FF and the noncharacters U+FFFF and U+FFFE each come out as U+FFFD, the bytes EF BF BD.
  const AttrCase cases[] = {
      {"a & b < c > d", "a &amp; b &lt; c > d"},
      {"say \"hi\"\nagain", "say &quot;hi&quot;&#xA;again"},
      {"it's\ttabbed\r", "it's\ttabbed\r"},
      {"esc\x1b[0m nul", "esc\xEF\xBF\xBD[0m nul"},  // no XML 1.0 document can hold these
      {"bad \xFF", "bad \xEF\xBF\xBD"},
      {"\xEF\xBF\xBF\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out;
    testrun::reports::append_xml_attribute(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// What reads back exactly: tabs and carriage returns as references, and in text also ">",
// so that a "]]>" in a message cannot end anything.
TEST(XmlWriter, ExactAttributesAndElementTextReadBackAsWritten) {
  struct ExactCase {
    std::string in;
    std::string attribute;
    std::string text;
  };
  // Text keeps quotes and tabs raw because a parser leaves them alone there, whereas a raw
  // carriage return would be folded into a newline.
  const ExactCase cases[] = {
      {"a & b < c > d", "a &amp; b &lt; c > d", "a &amp; b &lt; c &gt; d"},
      {"x]]>y", "x]]>y", "x]]&gt;y"},
      {"say \"hi\"\nagain", "say &quot;hi&quot;&#xA;again", "say \"hi\"&#xA;again"},
      {"it's\ttabbed\r\n", "it's&#x9;tabbed&#xD;&#xA;", "it's\ttabbed&#xD;&#xA;"},
      {"bell\x07 bad \xFF", "bell\xEF\xBF\xBD bad \xEF\xBF\xBD", "bell\xEF\xBF\xBD bad \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string attribute;
    testrun::reports::append_exact_xml_attribute(attribute, c.in);
    EXPECT_EQ(attribute, c.attribute) << c.in;
    std::string text;
    testrun::reports::append_xml_text(text, c.in);
    EXPECT_EQ(text, c.text) << c.in;
  }
}

TEST(XmlWriter, CapturedOutputBecomesCdataInTheStatedOrder) {
  struct CdataCase {
    std::string in;
    std::string out;
  };
  // Newlines stand between sections as references: "a\n\nb" gives two references in a row with no
  // empty section between them, yet a newline at either end of the input leaves an empty section
  // there. "]]>" is split after "]]" and "<?" after "<", so neither sequence appears whole inside
  // a section. The last input is written as two literals because "\x1b" followed directly by "b"
  // would be read as one longer hex escape.
  const CdataCase cases[] = {
      {"line1\nline2\n", "<![CDATA[line1]]>&#xA;<![CDATA[line2]]>&#xA;<![CDATA[]]>"},
      {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
      {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
      {"", "<![CDATA[]]>"},
      {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
      {"crlf\r\n", "<![CDATA[crlf\r]]>&#xA;<![CDATA[]]>"},
      {"]]>\n", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[]]>"},
      {"<![CDATA[]]>", "<![CDATA[<![CDATA[]]]]><![CDATA[>]]>"},  // literal text is never dropped
      {"a\x1b"
       "b\xFF",
       "<![CDATA[a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD]]>"},
  };
  for (const auto& c : cases) {
    std::string out;
    testrun::reports::append_cdata(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(XmlWriter, ExactCdataAlsoWritesCarriageReturnsAsReferences) {
  struct CdataCase {
    std::string in;
    std::string out;
  };
  // In the second case each carriage return closes the section and a new one opens after it; the
  // last of these holds "]]" and the ">" moves to a section of its own.
  const CdataCase cases[] = {
      {"crlf\r\n", "<![CDATA[crlf]]>&#xD;&#xA;<![CDATA[]]>"},
      {"\rprogress\r]]>", "<![CDATA[]]>&#xD;<![CDATA[progress]]>&#xD;<![CDATA[]]]]><![CDATA[>]]>"},
      {"plain", "<![CDATA[plain]]>"},
  };
  for (const auto& c : cases) {
    std::string out;
    testrun::reports::append_exact_cdata(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

using testrun::reports::FixedXmlOut;
using testrun::reports::StringXmlOut;
using testrun::reports::TagEnd;
using testrun::reports::XmlName;
using testrun::reports::XmlWriter;

constexpr XmlName ROOT{"root"};
constexpr XmlName CHILD{"child"};
constexpr XmlName EMPTY{"empty"};
constexpr XmlName SPACED{"spaced"};
constexpr XmlName CDATA{"cdata"};
constexpr XmlName KEPT{"kept"};
constexpr XmlName OPEN{"open"};
constexpr XmlName SUITE{"suite"};
constexpr XmlName VALUE{"value"};
constexpr XmlName ID{"id"};
constexpr XmlName KIND{"kind"};
constexpr XmlName TESTS{"tests"};
constexpr XmlName CAUSE{"cause"};

// A child element handed back from a helper, the way the JUnit spellings return a testcase.
XmlWriter<StringXmlOut>::Element child(XmlWriter<StringXmlOut>& xml, std::string_view value) {
  auto element = xml.element(CHILD);
  element.attribute(VALUE, value);
  // The end tag is due when the caller's object dies, not when this function returns, so content
  // the caller writes next still lands inside the child.
  return element;
}

TEST(XmlElementWriter, ClosesEachElementWhenItsScopeEnds) {
  struct WriterCase {
    bool exact;
    std::string out;
  };
  // The two documents differ just in the first child's tab, raw or as "&#x9;".
  const WriterCase cases[] = {
      {false,
       "<root id=\"7\" kind=\"a<b\" ><child value=\"x&amp;\ty\"/><child value=\"z\">t&lt;&#xA;</child>"
       "<empty/><spaced />"
       "<cdata><![CDATA[c]]>&#xA;<![CDATA[]]></cdata><kept><a/></kept><open></open></root>\n"},
      {true,
       "<root id=\"7\" kind=\"a<b\" ><child value=\"x&amp;&#x9;y\"/><child value=\"z\">t&lt;&#xA;</child>"
       "<empty/><spaced />"
       "<cdata><![CDATA[c]]>&#xA;<![CDATA[]]></cdata><kept><a/></kept><open></open></root>\n"},
  };
  for (const auto& c : cases) {
    std::string doc;
    StringXmlOut out(doc, c.exact);
    XmlWriter xml(out);
    {
      auto root = xml.element(ROOT, TagEnd::Spaced);
      // verbatim() does no escaping, as the bare "<" in the expected output shows, so its value
      // must already be in the form wanted.
      root.number(ID, 7).verbatim(KIND, "a<b");
      { auto first = child(xml, "x&\ty"); }
      {
        auto second = child(xml, "z");
        // Content goes through the writer, not the element, and lands in the element still open;
        // the first content also finishes the start tag with ">".
        xml.text("t<\n");
      }
      xml.empty_element(EMPTY);
      { auto spaced = xml.element(SPACED, TagEnd::Spaced); }
      {
        auto cdata = xml.element(CDATA);
        xml.cdata("c\n");
      }
      {
        auto kept = xml.element(KEPT);
        xml.kept("<a/>");
      }
      {
        auto open = xml.element(OPEN);
        // Without this call an element with no content would end as "<open/>"; finishing the start
        // tag early forces the separate "</open>".
        xml.end_start_tag();
      }
    }
    // Root's scope has ended by now, so the newline follows "</root>".
    xml.raw("\n");
    EXPECT_EQ(doc, c.out) << "exact: " << c.exact;
  }
}

// A signal handler's document: copies go into the given storage, kept text is referred to
// where it lies, and what does not fit is reported rather than written in part.
TEST(XmlElementWriter, FixedOutputCopiesShortPiecesAndRefersToKeptText) {
  const std::string kept = "<testcase/>";
  char storage[64];
  std::string_view pieces[4];
  FixedXmlOut out(storage, pieces);
  XmlWriter xml(out);
  {
    auto suite = xml.element(SUITE);
    suite.number(TESTS, 12).attribute(CAUSE, "SIGSEGV");
    xml.kept(kept);
    xml.text("after");
  }
  ASSERT_TRUE(out.complete());
  // Copied writes that follow one another share a piece: the whole start tag is one, the kept text
  // breaks the run, and "after" with the end tag forms the third. The size is asserted first
  // because the lines below index into the list.
  ASSERT_EQ(out.pieces().size(), 3U);
  EXPECT_EQ(out.pieces()[0], "<suite tests=\"12\" cause=\"SIGSEGV\">");
  // Comparing addresses rather than contents proves that nothing was copied, which also means the
  // kept string must outlive the pieces.
  EXPECT_EQ(out.pieces()[1].data(), kept.data());
  EXPECT_EQ(out.pieces()[2], "after</suite>");

  char small[8];
  std::string_view one[1];
  // "12345" takes five of the eight bytes and the sole piece slot. The kept text then has no slot,
  // and "6789" would need nine bytes in total, so it is left out whole instead of adding "678".
  FixedXmlOut cramped(small, one);
  cramped.raw("12345");
  cramped.kept(kept);
  cramped.raw("6789");
  EXPECT_FALSE(cramped.complete());
  ASSERT_EQ(cramped.pieces().size(), 1U);
  EXPECT_EQ(cramped.pieces()[0], "12345");
}

}  // namespace
