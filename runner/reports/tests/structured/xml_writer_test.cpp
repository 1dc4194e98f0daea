/*
 * Compares the exact text that the attribute escaper and the CDATA writer append to an empty
 * string. The two treat markup differently: an attribute value uses references, while CDATA keeps
 * the characters as they are and splits sections instead.
 */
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

TEST(XmlWriter, CapturedOutputBecomesCdataInTheStatedOrder) {
  struct CdataCase {
    std::string in;
    std::string out;
  };
  // A section ends early where its content would read as a terminator: x]]>y is cut after the two
  // brackets into x]] and >y. A line feed is written as a reference between sections, so \n alone
  // gives two empty ones.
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

}  // namespace
