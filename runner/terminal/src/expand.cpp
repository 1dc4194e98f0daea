/*
 * Expands one capability string by running it as a small stack program. Plain bytes are copied to
 * the output, while a % code may push a parameter, variable or constant, replace operands by a
 * result, print a value or jump within a conditional. All state of a run (read position, stack,
 * parameters, variables, output) lives in an Expander that serves a single call. Inside it an
 * empty Error means success and a text stops the run, so the output built so far is discarded. A
 * code cut off by the end of the string is no error and simply ends the expansion.
 */
#include "testrun/terminal/internal/expand.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace testrun::terminal {
namespace {

using Result = platform::Expected<std::string, std::string>;

// Widths and precisions beyond this would only ask for absurd amounts of padding.
constexpr std::size_t MAX_FIELD = 65535;
// What one expansion may produce: room for one field of the widest width and the escape
// around it. A string that repeats wide fields would otherwise turn a few kilobytes of
// description into hundreds of megabytes of output for every colour change.
constexpr std::size_t MAX_EXPANSION = 2 * (MAX_FIELD + 1);

// Zero width means no padding and zero precision no minimum of digits, so a default Flags prints
// the bare number.
struct Flags {
  std::size_t width = 0;
  std::size_t precision = 0;
  bool alternate = false;
  bool left = false;
  bool sign = false;
  bool space = false;
};

platform::Unexpected<std::string> fail(std::string message) {
  return platform::Unexpected<std::string>(std::move(message));
}

// Builds the number from its last digit forwards; the do-while makes 0 come out as "0" rather than
// as an empty text.
std::string digits(std::uint32_t value, unsigned base, bool upper) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), alphabet[value % base]);
    value /= base;
  } while (value != 0);
  return out;
}

std::string zero_fill(std::string text, std::size_t length) {
  if (text.size() < length) text.insert(0, length - text.size(), '0');
  return text;
}

// Decimal with an optional leading sign, zero-filled after the sign to `length` characters.
std::string signed_fill(std::int32_t value, bool plus, std::size_t length) {
  // Negating in unsigned arithmetic also covers the lowest value: -2147483648 has the magnitude
  // 2147483648, which no int32_t can hold.
  const auto magnitude = value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  std::string sign = value < 0 ? "-" : (plus ? "+" : "");
  const std::size_t body = length > sign.size() ? length - sign.size() : 0;
  return sign + zero_fill(digits(magnitude, 10, false), body);
}

// Builds the digits, sign and prefix first and pads to the width last, so the padding spaces stay
// outside them. Octal and hexadecimal print the 32-bit pattern, so -1 in hexadecimal is ffffffff.
Result format_number(std::int32_t value, char conversion, const Flags& flags) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::size_t p = flags.precision;
  std::string text;
  switch (conversion) {
    case 'd':
      // signed_fill counts the sign in its length, hence the p + 1 for a negative value: -5 with
      // precision 3 asks for 4 characters and gives "-005".
      if (flags.sign)
        text = signed_fill(value, true, p);
      else if (value < 0)
        text = signed_fill(value, false, p + 1);
      else if (flags.space)
        text = " " + signed_fill(value, false, p);
      else
        text = signed_fill(value, false, p);
      break;
    case 'o':
      // The leading 0 takes one place of the precision: 8 with precision 4 is "0" followed by
      // "010", giving "0010".
      text = flags.alternate ? "0" + zero_fill(digits(bits, 8, false), p > 0 ? p - 1 : 0)
                             : zero_fill(digits(bits, 8, false), p);
      break;
    case 'x':
    case 'X': {
      const bool upper = conversion == 'X';
      text = zero_fill(digits(bits, 16, upper), p);
      // The prefix goes on after the zero fill and does not count towards the precision: 255 with
      // precision 4 gives "0x00ff". Zero gets no prefix.
      if (flags.alternate && value != 0) text.insert(0, upper ? "0X" : "0x");
      break;
    }
    // Reached for %s: the stack holds integers only, so there is never a string to print.
    default:
      return fail("non-number on stack with %s");
  }
  // A text already as long as the width is left whole; the width never cuts anything off.
  if (flags.width > text.size()) {
    const std::string fill(flags.width - text.size(), ' ');
    text = flags.left ? text + fill : fill + text;
  }
  return text;
}

bool is_conversion(char c) { return c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 's'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
std::size_t digit_value(char c) { return static_cast<std::size_t>(c - '0'); }

// The byte as a character of the message; bytes above ASCII read as Latin-1 so the
// message stays valid UTF-8.
std::string char_text(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x80) return std::string(1, c);
  // Two-byte UTF-8 form: 0xE9 becomes 0xC3 0xA9.
  return {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
}

// Runs one capability string once. The string is held as a view, so it has to outlive the object,
// and run() moves the output out at the end.
class Expander {
public:
  Expander(std::string_view capability, std::span<const std::int32_t> params) : cap_(capability) {
    for (std::size_t i = 0; i < params_.size() && i < params.size(); ++i) params_[i] = params[i];
  }

  Result run() {
    while (pos_ < cap_.size()) {
      const char c = cap_[pos_++];
      if (c != '%') {
        out_.push_back(c);
        continue;
      }
      if (pos_ >= cap_.size()) break;  // a lone trailing "%" writes nothing
      if (auto error = percent(cap_[pos_++])) return fail(std::move(*error));
      // Checked after each code rather than inside it, so the output can pass the limit by one
      // field before the run stops. Plain bytes need no check of their own, as they cannot
      // outnumber the bytes of the capability.
      if (out_.size() > MAX_EXPANSION) return fail("expansion too long");
    }
    return std::move(out_);
  }

private:
  using Error = std::optional<std::string>;

  // On an empty stack this returns false and leaves value alone; callers turn that into the "stack
  // is empty" error.
  bool pop(std::int32_t& value) {
    if (stack_.empty()) return false;
    value = stack_.back();
    stack_.pop_back();
    return true;
  }

  // False at the end of the string. Callers in percent() then return success, so a string ending
  // in "%p" adds nothing for it.
  bool next(char& c) {
    if (pos_ >= cap_.size()) return false;
    c = cap_[pos_++];
    return true;
  }

  Error binary(char op) {
    std::int32_t y = 0;
    std::int32_t x = 0;
    // The right operand was pushed last and comes off first: "%{7}%{2}%-" pops y = 2, then x = 7,
    // and pushes 5.
    if (!pop(y) || !pop(x)) return "stack is empty";
    // Arithmetic wraps, computed unsigned so that overflow is defined.
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    std::int32_t result = 0;
    switch (op) {
      case '+':
        result = static_cast<std::int32_t>(ux + uy);
        break;
      case '-':
        result = static_cast<std::int32_t>(ux - uy);
        break;
      case '*':
        result = static_cast<std::int32_t>(ux * uy);
        break;
      case '/':
      case 'm':
        if (y == 0) return "division by zero";
        // This quotient does not fit in 32 bits and dividing would be undefined, so the wrapped
        // result is supplied: the lowest value itself, with remainder 0.
        if (x == std::numeric_limits<std::int32_t>::min() && y == -1) {
          result = op == '/' ? x : 0;
        } else {
          result = op == '/' ? x / y : x % y;
        }
        break;
      case '&':
        result = x & y;
        break;
      case '|':
        result = x | y;
        break;
      case '^':
        result = x ^ y;
        break;
      case '=':
        result = x == y;
        break;
      case '<':
        result = x < y;
        break;
      case '>':
        result = x > y;
        break;
      // A and O take only values above zero as true, whereas %t runs its branch for any value but
      // 0.
      case 'A':
        result = x > 0 && y > 0;
        break;
      case 'O':
        result = x > 0 || y > 0;
        break;
      default:
        break;
    }
    stack_.push_back(result);
    return std::nullopt;
  }

  // Skips past the matching %e (when else_stops) or the matching %;, respecting nesting.
  void skip_conditional(bool else_stops) {
    int level = 0;
    while (pos_ < cap_.size()) {
      // A % is consumed together with the byte after it, so in "%%;" the second % cannot pair up
      // with the semicolon and end the skip.
      if (cap_[pos_++] != '%' || pos_ >= cap_.size()) continue;
      const char c = cap_[pos_++];
      if (c == '?') {
        ++level;
      } else if (c == ';') {
        // Only a %; at the starting level ends the skip; one that closes a nested %? just lowers
        // the level. Without a match the position runs to the end of the string, which ends the
        // expansion.
        if (level == 0) return;
        --level;
      } else if (c == 'e' && else_stops && level == 0) {
        return;
      }
    }
  }

  // Parses the long form of a print code, flags then width then precision, and prints the popped
  // value when the conversion letter comes. The stage only moves forward, so a flag after a digit
  // is an error. For "%:-5d" with 42 on the stack, ':' sets nothing, '-' sets left, 5 becomes the
  // width, and the output is 42 followed by three spaces.
  Error format(char first) {
    Flags flags;
    enum class Stage { Flags, Width, Precision } stage = Stage::Flags;
    char c = first;
    switch (c) {
      // The colon lets '-' and '+' be read as flags, since directly after the % they are
      // arithmetic.
      case ':':
        break;
      case '#':
        flags.alternate = true;
        break;
      case ' ':
        flags.space = true;
        break;
      case '.':
        stage = Stage::Precision;
        break;
      // percent() passes on only the characters handled above and the digits, so this is a digit.
      default:
        flags.width = digit_value(c);
        stage = Stage::Width;
        break;
    }
    for (;;) {
      if (!next(c)) return std::nullopt;  // unterminated at the end: nothing more to write
      if (is_conversion(c)) {
        std::int32_t value = 0;
        if (!pop(value)) return "stack is empty";
        auto text = format_number(value, c, flags);
        if (!text) return std::move(text.error());
        out_ += *text;
        return std::nullopt;
      }
      if (stage == Stage::Flags && c == '#') {
        flags.alternate = true;
      } else if (stage == Stage::Flags && c == '-') {
        flags.left = true;
      } else if (stage == Stage::Flags && c == '+') {
        flags.sign = true;
      } else if (stage == Stage::Flags && c == ' ') {
        flags.space = true;
      } else if (stage != Stage::Precision && c == '.') {
        stage = Stage::Precision;
      } else if (stage == Stage::Flags && is_digit(c)) {
        flags.width = digit_value(c);
        stage = Stage::Width;
      } else if (stage == Stage::Width && is_digit(c)) {
        flags.width = flags.width * 10 + digit_value(c);
        // Testing after every digit keeps the value small: it is at most 65535 before the next
        // multiplication by ten, so that cannot overflow.
        if (flags.width > MAX_FIELD) return "format width overflow";
      } else if (stage == Stage::Precision && is_digit(c)) {
        flags.precision = flags.precision * 10 + digit_value(c);
        if (flags.precision > MAX_FIELD) return "format precision overflow";
      } else {
        return "invalid format specifier";
      }
    }
  }

  // Carries out one code, given the character after the %; codes with an operand in the string
  // read it through next(), which moves the shared position on.
  Error percent(char code) {
    char c = 0;
    std::int32_t value = 0;
    switch (code) {
      case '%':
        out_.push_back('%');
        return std::nullopt;
      case 'c':
        if (!pop(value)) return "stack is empty";
        // Zero is sent as the byte 0x80. Other values keep their low eight bits, so 321 (0x141)
        // gives "A".
        out_.push_back(value == 0 ? '\x80' : static_cast<char>(static_cast<std::uint8_t>(value & 0xFF)));
        return std::nullopt;
      case 'p':
        if (!next(c)) return std::nullopt;
        // This range check is what keeps the index below within the nine parameters; p1 is at
        // index 0.
        if (c < '1' || c > '9') return "bad param number";
        stack_.push_back(params_[digit_value(c) - 1]);
        return std::nullopt;
      case 'P':
        if (!next(c)) return std::nullopt;
        if (c >= 'a' && c <= 'z') {
          if (!pop(value)) return "stack is empty";
          dynamic_[static_cast<std::size_t>(c - 'a')] = value;
        } else if (c >= 'A' && c <= 'Z') {
          if (!pop(value)) return "stack is empty";
          static_[static_cast<std::size_t>(c - 'A')] = value;
        } else {
          return "bad variable name in %P";
        }
        return std::nullopt;
      case 'g':
        if (!next(c)) return std::nullopt;
        if (c >= 'a' && c <= 'z')
          stack_.push_back(dynamic_[static_cast<std::size_t>(c - 'a')]);
        else if (c >= 'A' && c <= 'Z')
          stack_.push_back(static_[static_cast<std::size_t>(c - 'A')]);
        else
          return "bad variable name in %g";
        return std::nullopt;
      case '\'': {
        if (!next(c)) return std::nullopt;
        // Going through unsigned char makes bytes from 0x80 up push 128 to 255 rather than
        // negative numbers.
        const auto code_point = static_cast<std::int32_t>(static_cast<unsigned char>(c));
        if (!next(c)) return std::nullopt;
        if (c != '\'') return "malformed character constant";
        stack_.push_back(code_point);
        return std::nullopt;
      }
      case '{': {
        std::int32_t number = 0;
        for (;;) {
          if (!next(c)) return std::nullopt;
          if (c == '}') break;
          if (!is_digit(c)) return "bad int constant";
          const auto d = static_cast<std::int32_t>(c - '0');
          // Tested before multiplying, so the sum cannot overflow: at 214748364 a further 7 is
          // accepted (2147483647) and a further 8 is refused.
          if (number > (std::numeric_limits<std::int32_t>::max() - d) / 10) return "int constant too large";
          number = number * 10 + d;
        }
        stack_.push_back(number);
        return std::nullopt;
      }
      // Needs a string to measure and the stack has only integers, so it fails whatever was
      // popped.
      case 'l':
        if (!pop(value)) return "stack is empty";
        return "a non-str was used with %l";
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O':
        return binary(code);
      case '!':
        if (!pop(value)) return "stack is empty";
        stack_.push_back(value > 0 ? 0 : 1);
        return std::nullopt;
      case '~':
        if (!pop(value)) return "stack is empty";
        stack_.push_back(~value);
        return std::nullopt;
      // Changes the parameters themselves, so only later %p1 and %p2 see it; values already pushed
      // stay as they are. Terminals that count rows and columns from 1 need this.
      case 'i':
        params_[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(params_[0]) + 1U);
        params_[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(params_[1]) + 1U);
        return std::nullopt;
      // The markers do nothing when run; the choice is made at %t, and skip_conditional uses them
      // to find its way.
      case '?':
      case ';':
        return std::nullopt;
      // In "%?%p1%tA%eB%;" a zero p1 jumps to just after the %e and writes B. Without an else part
      // the jump goes past the %;.
      case 't':
        if (!pop(value)) return "stack is empty";
        if (value == 0) skip_conditional(true);
        return std::nullopt;
      // A then part that has run ends here, so everything up to the matching %; is passed over,
      // including further %e branches of an else-if chain.
      case 'e':
        skip_conditional(false);
        return std::nullopt;
      case 'd':
      case 'o':
      case 'x':
      case 'X':
      case 's': {
        if (!pop(value)) return "stack is empty";
        auto text = format_number(value, code, Flags{});
        if (!text) return std::move(text.error());
        out_ += *text;
        return std::nullopt;
      }
      case ':':
      case '#':
      case ' ':
      case '.':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return format(code);
      default:
        return "unrecognized format option " + char_text(code);
    }
  }

  std::string_view cap_;
  std::size_t pos_ = 0;
  std::string out_;
  // Values still here when the string ends are dropped without an error.
  std::vector<std::int32_t> stack_;
  std::array<std::int32_t, 9> params_{};
  // Lower-case variables; these and the upper-case ones start at 0 in every expansion and do not
  // carry over to the next.
  std::array<std::int32_t, 26> dynamic_{};
  std::array<std::int32_t, 26> static_{};
};

}  // namespace

platform::Expected<std::string, std::string> expand_capability(std::string_view capability,
                                                               std::span<const std::int32_t> params) {
  return Expander(capability, params).run();
}

}  // namespace testrun::terminal
