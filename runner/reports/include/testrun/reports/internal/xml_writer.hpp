#pragma once
// XML syntax for the JUnit document: escaped attribute values and text, captured output as
// CDATA, and a writer of elements that opens and closes their tags. The sink decides the
// elements; this file only knows how to spell them.
#include <cstddef>
#include <cstdint>
#include <span>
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

// Where an XmlWriter puts a document: one of the two outputs below.
//   raw(bytes)       markup, written as it is
//   kept(bytes)      text that is already markup and outlives the output (elements kept
//                    earlier), written as it is
//   value(bytes)     an attribute value, escaped as the output escapes values
//   text(bytes)      an element's text, likewise
//   number(value)    an unsigned decimal
// StringXmlOut also has cdata(bytes).

// A document built in a string. Values are escaped by append_xml_attribute, or by
// append_exact_xml_attribute when exact; text by append_xml_text; CDATA by append_cdata or
// append_exact_cdata.
class StringXmlOut {
public:
  StringXmlOut(std::string& out, bool exact) : out_(out), exact_(exact) {}

  void raw(std::string_view bytes) { out_ += bytes; }
  void kept(std::string_view bytes) { out_ += bytes; }
  void value(std::string_view bytes);
  void text(std::string_view bytes) { append_xml_text(out_, bytes); }
  void cdata(std::string_view bytes);
  void number(std::uint64_t value);

private:
  std::string& out_;
  bool exact_;
};

// A document a fatal-signal handler writes: no allocation and no lock. Short pieces are
// copied into storage the caller provides, kept text is referred to where it lies; the
// result is a list of pieces. Values and text are written as they are, since escaping them
// would need memory: only fixed words and numbers may go through it. Whatever does not fit
// is left out (check complete()).
class FixedXmlOut {
public:
  FixedXmlOut(std::span<char> storage, std::span<std::string_view> pieces) noexcept
      : storage_(storage), pieces_(pieces) {}

  void raw(std::string_view bytes) noexcept;
  void kept(std::string_view bytes) noexcept;
  void value(std::string_view bytes) noexcept { raw(bytes); }
  void text(std::string_view bytes) noexcept { raw(bytes); }
  void number(std::uint64_t value) noexcept;

  // The document so far, in order.
  std::span<const std::string_view> pieces() const noexcept { return pieces_.first(count_); }
  // False when a piece did not fit.
  bool complete() const noexcept { return complete_; }

private:
  std::span<char> storage_;
  std::span<std::string_view> pieces_;
  std::size_t used_ = 0;
  std::size_t count_ = 0;
  // Whether the last piece lies in storage_ and ends where the next copy would start.
  bool last_is_stored_ = false;
  bool complete_ = true;
};

// Whether a tag is ended tight ("/>", ">") or after a space (" />", " >").
enum class TagEnd : std::uint8_t { Tight, Spaced };

// The name of an element or an attribute, with the markup around it joined at compile time
// ("<name", "</name>", " name=\""), so that writing it is one append:
//   inline constexpr XmlName TESTCASE{"testcase"};
template <std::size_t N>
class XmlName {
public:
  consteval XmlName(const char (&name)[N]) {  // NOLINT: implicit from the literal by design
    for (std::size_t i = 0; i + 1 < N; ++i) {
      start_[i + 1] = name[i];
      end_[i + 2] = name[i];
      attribute_[i + 1] = name[i];
    }
    start_[0] = '<';
    end_[0] = '<';
    end_[1] = '/';
    end_[N + 1] = '>';
    attribute_[0] = ' ';
    attribute_[N] = '=';
    attribute_[N + 1] = '"';
  }

  constexpr std::string_view start_tag() const { return {start_, N}; }
  constexpr std::string_view end_tag() const { return {end_, N + 2}; }
  constexpr std::string_view before_value() const { return {attribute_, N + 2}; }

private:
  char start_[N] = {};
  char end_[N + 2] = {};
  char attribute_[N + 2] = {};
};

// Writes elements into an output: an element's start tag is open until its first content or
// child, and the element is closed when its scope ends, as "/>" when it got nothing.
template <class Out>
class XmlWriter {
public:
  explicit XmlWriter(Out& out) : out_(out) {}
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  class [[nodiscard]] Element {
  public:
    Element(Element&& other) noexcept
        : xml_(other.xml_), end_tag_(other.end_tag_), end_(other.end_), depth_(other.depth_) {
      other.xml_ = nullptr;
    }
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    Element& operator=(Element&&) = delete;
    ~Element() {
      if (xml_ != nullptr) xml_->close(*this);
    }

    // name="value", the value escaped by the output. Only while the start tag is open.
    template <std::size_t N>
    Element& attribute(const XmlName<N>& name, std::string_view value) {
      xml_->out_.raw(name.before_value());
      xml_->out_.value(value);
      xml_->out_.raw("\"");
      return *this;
    }
    // name="value" for a value known to need no escape (a decimal, a fixed word).
    template <std::size_t N>
    Element& verbatim(const XmlName<N>& name, std::string_view value) {
      xml_->out_.raw(name.before_value());
      xml_->out_.raw(value);
      xml_->out_.raw("\"");
      return *this;
    }
    template <std::size_t N>
    Element& number(const XmlName<N>& name, std::uint64_t value) {
      xml_->out_.raw(name.before_value());
      xml_->out_.number(value);
      xml_->out_.raw("\"");
      return *this;
    }

  private:
    friend class XmlWriter;
    Element(XmlWriter& xml, std::string_view end_tag, TagEnd end, std::size_t depth)
        : xml_(&xml), end_tag_(end_tag), end_(end), depth_(depth) {}

    XmlWriter* xml_;
    std::string_view end_tag_;
    TagEnd end_;
    // 1 for the outermost element.
    std::size_t depth_;
  };

  // "<name", open for attributes; closed when the returned element goes out of scope.
  template <std::size_t N>
  Element element(const XmlName<N>& name, TagEnd end = TagEnd::Tight) {
    end_start_tag();
    out_.raw(name.start_tag());
    ++depth_;
    open_depth_ = depth_;
    open_end_ = end;
    return Element(*this, name.end_tag(), end, depth_);
  }
  // "<name/>".
  template <std::size_t N>
  void empty_element(const XmlName<N>& name) {
    (void)element(name);
  }

  // Content of the innermost element: escaped text, CDATA, or text that is already markup.
  void text(std::string_view bytes) {
    end_start_tag();
    out_.text(bytes);
  }
  void cdata(std::string_view bytes) {
    end_start_tag();
    out_.cdata(bytes);
  }
  void kept(std::string_view markup) {
    end_start_tag();
    out_.kept(markup);
  }
  // Bytes after the document's last element (its line feed, say).
  void raw(std::string_view bytes) { out_.raw(bytes); }

  // Ends the innermost start tag, so that the element gets an end tag even when it stays
  // empty ("<a></a>" rather than "<a/>").
  void end_start_tag() {
    if (open_depth_ == 0) return;
    out_.raw(open_end_ == TagEnd::Spaced ? " >" : ">");
    open_depth_ = 0;
  }

private:
  void close(const Element& element) {
    --depth_;
    if (open_depth_ == element.depth_) {
      out_.raw(element.end_ == TagEnd::Spaced ? " />" : "/>");
      open_depth_ = 0;
      return;
    }
    out_.raw(element.end_tag_);
  }

  Out& out_;
  // Elements open now.
  std::size_t depth_ = 0;
  // The depth of the element whose start tag is still open, 0 when none is, and how it ends.
  std::size_t open_depth_ = 0;
  TagEnd open_end_ = TagEnd::Tight;
};

}  // namespace testrun::reports
