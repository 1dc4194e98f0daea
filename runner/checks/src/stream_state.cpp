#include "testrun/checks/stream_state.hpp"

#include <array>
#include <iostream>

namespace testrun::checks {
namespace {

struct StreamState {
  std::ostream* stream;
  std::ios_base::fmtflags flags;
  std::streamsize width;
  std::streamsize precision;
  char fill;
};

StreamState state_of(std::ostream& stream) {
  return {&stream, stream.flags(), stream.width(), stream.precision(), stream.fill()};
}

void restore(const StreamState& initial) {
  std::ostream& stream = *initial.stream;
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

}  // namespace testrun::checks
