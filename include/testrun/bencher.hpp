#pragma once
// What a benchmark body is handed: TESTRUN_BENCH(name, bencher) { bencher.iter([&] { ... }); }
#include <cstdint>

#include "testrun/detail/type_kinds.hpp"

namespace testrun::model {
struct BenchSummary;
}  // namespace testrun::model

namespace testrun {

// Handed to a benchmark function; the function calls iter() with the routine to measure.
class Bencher {
public:
  enum class Mode : std::uint8_t { Single, Measure };

  explicit Bencher(Mode mode) : mode_(mode) {}
  ~Bencher();
  Bencher(const Bencher&) = delete;
  Bencher& operator=(const Bencher&) = delete;

  // Single mode: runs the routine once. Measure mode: runs it repeatedly and keeps the
  // per-iteration statistics. Only the first call counts in measure mode.
  template <class Routine>
  void iter(Routine&& routine) {
    using Target = typename detail::kinds::RemoveReference<Routine>::type;  // const stays const
    if constexpr (detail::kinds::is_function<Target>) {
      Target* function = &routine;
      iter_erased([](void* target) { (*static_cast<Target**>(target))(); }, &function);
    } else {
      iter_erased([](void* target) { (*static_cast<Target*>(target))(); },
                  const_cast<void*>(static_cast<const void*>(&routine)));
    }
  }

  // Bytes the routine processes per iteration; when not 0 the summary carries MB/s.
  std::uint64_t bytes = 0;

  // The statistics of the measured iter() call, or null when there was none.
  const model::BenchSummary* summary() const { return summary_; }

private:
  void iter_erased(void (*call)(void*), void* routine);

  Mode mode_;
  model::BenchSummary* summary_ = nullptr;
};

}  // namespace testrun
