#include "testrun/reports/internal/xml_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlWriter, AttributeValuesEscapeWhatADoubleQuotedValueCannotHold) {
  struct AttrCase {
    std::string in;
    std::string out;
  };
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

}  // namespace
