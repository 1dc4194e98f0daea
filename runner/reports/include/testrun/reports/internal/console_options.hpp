#pragma once
// Configuration of the console sinks, fixed when the sink is created.
#include <cstdint>
#include <optional>

#include "testrun/model/settings.hpp"

namespace testrun::reports {

struct ConsoleOptions {
  // Colour the verdict words (and the pretty time suffix); the terminal may still ignore it.
  bool use_colour = false;
  // Width up to which names whose fill is Right are padded (the longest benchmark name).
  std::uint64_t name_width = 0;
  // More than one test thread: each pretty result line is then written whole at its end.
  bool multithreaded = false;
  // Time settings; the pretty sink colours execution times by them. The terse sink never
  // writes times.
  std::optional<model::TimeLimits> time_limits;
};

}  // namespace testrun::reports
