#include "testrun/checks/stream_state.hpp"

#include <array>
#include <iostream>

#include "testrun/platform/standard_streams.hpp"
#include "testrun/platform/stdio_routing.hpp"

namespace testrun::checks {
namespace {

struct StreamState {
  std::ostream* stream;
  std::streambuf* buffer;
  std::ios_base::fmtflags flags;
  std::streamsize width;
  std::streamsize precision;
  char fill;
};

StreamState state_of(std::ostream& stream) {
  return {&stream, stream.rdbuf(), stream.flags(), stream.width(), stream.precision(), stream.fill()};
}

void restore(const StreamState& initial) {
  std::ostream& stream = *initial.stream;
  // The buffer first: rdbuf() clears the error state, and the one a test installed may be
  // gone already, so nothing is written through it.
  if (stream.rdbuf() != initial.buffer) stream.rdbuf(initial.buffer);
  if (stream.rdstate() != std::ios_base::goodbit) stream.clear();
  if (stream.flags() != initial.flags) stream.flags(initial.flags);
  if (stream.width() != initial.width) stream.width(initial.width);
  if (stream.precision() != initial.precision) stream.precision(initial.precision);
  if (stream.fill() != initial.fill) stream.fill(initial.fill);
}

}  // namespace

void reset_standard_streams() {
  static const std::array<StreamState, 3> initial{state_of(std::cout), state_of(std::cerr), state_of(std::clog)};
  for (const StreamState& state : initial) restore(state);
}

void restore_standard_streams() {
  platform::restore_c_streams();
  reset_standard_streams();
  // Last, so what the test flushed above went where it had pointed the descriptors.
  platform::restore_standard_descriptors();
}

}  // namespace testrun::checks
