/*
 * Supplies the selection, shuffle and listing tests with one fixed set of cases. fake_registry
 * builds them from NAMES through fake_case, registered states expected results by position, and
 * names_of reduces a result to names so that the two compare directly.
 */
#pragma once
// A stand-in registry with the five registered names in registry order, whose bodies only
// note that they ran.
#include <atomic>
#include <string>
#include <vector>

#include "testrun/model/test_case.hpp"

namespace testrun::core::testing {

// Both the text and the order matter: expected shuffles, filter results and the names hash are
// fixed for exactly this list.
inline const std::vector<std::string> NAMES = {
    "dashboard_projection_maps_snapshot_fields",
    "dashboard_projection_tests_flags_partial_payloads_as_missing",
    "dashboard_projection_tests_missing_note_uses_missing_note_state",
    "project_snapshot_constructs_shopify_customer_url_from_id_and_slug",
    "project_snapshot_returns_none_urls_when_ids_absent",
};

// Being inline, this is one counter for every file that includes the header.
inline std::atomic<int> bodies_run{0};

// The body returns no message, which stands for a pass.
inline testrun::model::TestCase fake_case(std::string name) {
  testrun::model::TestCase test;
  test.name = std::move(name);
  test.category = testrun::model::TestCategory::Integration;
  test.body = testrun::model::PlainTest{[]() -> std::optional<std::string> {
    ++bodies_run;
    return std::nullopt;
  }};
  return test;
}

inline std::vector<testrun::model::TestCase> fake_registry() {
  std::vector<testrun::model::TestCase> cases;
  for (const auto& name : NAMES) cases.push_back(fake_case(name));
  return cases;
}

template <class List>
std::vector<std::string> names_of(const List& list) {
  std::vector<std::string> names;
  for (const auto& entry : list) {
    // A planned entry wraps its case in a `test` member, while a plain case has the name itself;
    // the check is made at compile time, so one helper serves both.
    if constexpr (requires { entry.test; }) {
      names.push_back(entry.test.name);
    } else {
      names.push_back(entry.name);
    }
  }
  return names;
}

// The registered names at the given 1-based positions.
inline std::vector<std::string> registered(std::initializer_list<int> positions) {
  // Position 1 is index 0. Position 0 wraps to a huge index, so at() throws for it as for one past
  // the end.
  std::vector<std::string> names;
  for (const int p : positions) names.push_back(NAMES.at(static_cast<std::size_t>(p - 1)));
  return names;
}

}  // namespace testrun::core::testing
