#include "testrun/reports/junit_file_sink.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "testrun/platform/fatal_ends.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/output_file.hpp"
#include "testrun/platform/signal_safe_text.hpp"
#include "testrun/reports/internal/junit_elements.hpp"
#include "testrun/reports/internal/junit_sink.hpp"
#include "testrun/reports/internal/xml_writer.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {
namespace {

// The staged file of a JUnit file sink; the sink owns the file.
class StagedTerminal final : public terminal::Terminal {
public:
  explicit StagedTerminal(const platform::StagedFile* file) : file_(file) {}
  platform::IoStatus write(std::string_view bytes) override { return file_->write(bytes); }
  platform::IoStatus flush() override { return std::nullopt; }
  platform::Expected<bool, platform::IoError> set_foreground(std::uint32_t) override { return false; }
  platform::Expected<bool, platform::IoError> reset_colours() override { return false; }

private:
  const platform::StagedFile* file_;
};

// What a fatal end needs to write the document of the finished results: plain data, read by
// a signal handler. Two slots, so that the run can publish the next while a handler that
// has started reads the last; once a handler has started, nothing is published any more.
struct FinishedResults {
  const char* elements = nullptr;
  std::size_t length = 0;
  std::uint64_t finished = 0;
  std::uint64_t failed = 0;
  std::uint64_t ignored = 0;
  std::uint64_t total = 0;
};

struct FatalEndState {
  std::atomic<platform::StagedFile*> file{nullptr};
  std::atomic<bool> frozen{false};
  std::atomic<int> current{0};
  FinishedResults slots[2];
};

FatalEndState g_fatal_end;

// Writes the document of the results that finished, saying that the run was cut short and
// by what, and moves it into place. Async-signal-safe: no allocation, no lock.
void write_cut_short_document(platform::StagedFile& file, const FinishedResults& results, const char* cause) {
  char message_storage[256];
  std::size_t length = 0;
  const auto text = [&](std::string_view piece) {
    length = platform::append_text(message_storage, length, sizeof message_storage, piece.data(), piece.size());
  };
  const auto number = [&](std::uint64_t value) {
    length = platform::append_decimal(message_storage, length, sizeof message_storage, value);
  };
  text("run cut short by ");
  text(cause);
  text(" after ");
  number(results.finished);
  text(" of ");
  number(results.total);
  text(" tests");
  const std::string_view message(message_storage, length);

  char storage[1024];
  std::string_view pieces[8];
  FixedXmlOut out(storage, pieces);
  XmlWriter<FixedXmlOut> xml(out);
  xml.raw(junit::DECLARATION);
  // The counts of the elements written: the finished tests and the one that says why the
  // rest are missing.
  const junit::CiCounts counts{results.finished + 1, results.failed, 1, {}};
  junit::ci_suites(xml, counts, results.ignored, [&] {
    xml.kept(std::string_view(results.elements, results.length));
    auto testcase = junit::testcase(xml, "testrun", "run cut short", "0");
    junit::error(xml, message, cause);
  });
  if (!out.complete()) return;
  (void)file.replace_and_commit_now(out.pieces().data(), out.pieces().size());
}

void on_fatal_end(const char* cause) {
  platform::StagedFile* const file = g_fatal_end.file.exchange(nullptr);
  if (file == nullptr) return;
  g_fatal_end.frozen.store(true);
  write_cut_short_document(*file, g_fatal_end.slots[g_fatal_end.current.load()], cause);
}

// The JUnit file of a build farm. The document goes to a staged file, moved to its path
// when the run ends; until then a crash, an abort, a fatal signal or an error that stops
// the run leaves at the path a document of the results that had finished, which says that
// the run was cut short, by what, and after how many tests.
class JunitFileSink final : public ReportSink {
public:
  explicit JunitFileSink(std::unique_ptr<platform::StagedFile> file)
      : file_(std::move(file)),
        inner_(std::make_unique<StagedTerminal>(file_.get()), JunitOptions{model::JunitForm::Ci}) {
    publish();
    g_fatal_end.file.store(file_.get());
    platform::set_fatal_end_hook(on_fatal_end);
  }
  JunitFileSink(const JunitFileSink&) = delete;
  JunitFileSink& operator=(const JunitFileSink&) = delete;
  // Destroyed before end_run finished: an error stopped the run.
  ~JunitFileSink() override {
    if (disarm()) write_cut_short_document(*file_, results_, "an I/O error");
  }

  platform::IoStatus begin_discovery() override { return inner_.begin_discovery(); }
  platform::IoStatus report_discovered(const model::TestCase& test, std::string_view kind) override {
    return inner_.report_discovered(test, kind);
  }
  platform::IoStatus end_discovery(const DiscoveryCounts& counts) override { return inner_.end_discovery(counts); }
  platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
    results_.total = test_count;
    publish();
    return inner_.begin_run(test_count, shuffle_seed);
  }
  platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally& tally) override {
    if (auto error = inner_.report_result(completed, tally)) return error;
    ++results_.finished;
    if (model::is_failure(completed.verdict)) {
      ++results_.failed;
    } else if (std::holds_alternative<model::Ignored>(completed.verdict)) {
      ++results_.ignored;
    }
    publish();
    return std::nullopt;
  }
  platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally) override {
    // A fatal end that has begun owns the file: it writes its own document.
    if (!disarm()) return tally.failed == 0;
    auto passed = inner_.end_run(tally);
    if (!passed) return passed;
    if (auto error = file_->commit()) return platform::Unexpected(std::move(*error));
    return passed;
  }
  platform::IoStatus report_merged_times(double total_seconds, double compilation_seconds) override {
    return inner_.report_merged_times(total_seconds, compilation_seconds);
  }

private:
  // Takes the file back from the fatal-end hook; false when a fatal end has taken it.
  bool disarm() {
    platform::StagedFile* expected = file_.get();
    return g_fatal_end.file.compare_exchange_strong(expected, nullptr);
  }

  void publish() {
    const std::string_view elements = inner_.elements();
    results_.elements = elements.data();
    results_.length = elements.size();
    if (g_fatal_end.frozen.load()) return;
    const int next = 1 - g_fatal_end.current.load();
    g_fatal_end.slots[next] = results_;
    g_fatal_end.current.store(next);
  }

  std::unique_ptr<platform::StagedFile> file_;
  JunitSink inner_;
  FinishedResults results_;
};

}  // namespace

platform::Expected<std::unique_ptr<ReportSink>, platform::IoError> make_junit_file_sink(
    const std::filesystem::path& path) {
  auto file = platform::StagedFile::create(platform::utf8_of(path));
  if (!file) return platform::Unexpected<platform::IoError>(std::move(file.error()));
  return std::unique_ptr<ReportSink>(std::make_unique<JunitFileSink>(std::move(*file)));
}

}  // namespace testrun::reports
