#pragma once
// XML syntax for the JUnit document: attribute values and captured output as CDATA.
// The sink decides the elements; this file only knows how to spell their contents.
#include <string>
#include <string_view>

namespace testrun::reports {

// The bytes as text an XML 1.0 document can hold: invalid UTF-8 sequences, the C0
// control characters other than tab, line feed and carriage return, and U+FFFE/U+FFFF
// each become U+FFFD (a document holding them would be rejected by every parser).
std::string xml_safe_text(std::string_view bytes);

// Appends the bytes as the inside of a double-quoted attribute value: made safe as
// above, then & as &amp;, < as &lt;, " as &quot; and each line feed as &#xA;.
void append_xml_attribute(std::string& out, std::string_view bytes);

// The same, and also tab as &#x9; and carriage return as &#xD;, which a parser would
// otherwise read back as a space and a line feed: the value reads back as it was.
void append_exact_xml_attribute(std::string& out, std::string_view bytes);

// Appends the bytes as the text of an element: made safe as above, then & as &amp;, < as
// &lt;, > as &gt;, each line feed as &#xA; and each carriage return as &#xD;, so the text
// reads back as it was and never holds a raw line feed.
void append_xml_text(std::string& out, std::string_view bytes);

// Appends the bytes as CDATA: made safe as above, then "]]>" split across two sections,
// "<?" split likewise, each line feed written as a character reference between sections,
// empty inner sections dropped, and the whole enclosed in <![CDATA[ ... ]]>. The
// result never holds a raw line feed.
void append_cdata(std::string& out, std::string_view bytes);

// The same, and each carriage return also written as a character reference between
// sections (&#xD;), which a parser would otherwise read back as a line feed.
void append_exact_cdata(std::string& out, std::string_view bytes);

}  // namespace testrun::reports
