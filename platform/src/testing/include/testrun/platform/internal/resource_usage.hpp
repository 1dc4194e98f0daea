#pragma once
// What the process has cost so far, for benchmarks that report it beside their timings.
#include <cstdint>

namespace testrun::platform {

struct ResourceUsage {
  std::uint64_t minor_page_faults = 0;  // faults served without reading from disk
  std::uint64_t peak_rss_kib = 0;
};

ResourceUsage process_resource_usage();

}  // namespace testrun::platform
