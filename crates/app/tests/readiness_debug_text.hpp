#pragma once
// How checks show a CardReadiness: its name. It lives with the tests because the dashboard
// module knows nothing of the check machinery; argument-dependent lookup finds it beside
// the type.
#include <string>

#include "app/dashboard/records.hpp"

namespace app::dashboard {

inline std::string debug_text(CardReadiness readiness) { return std::string(readiness_text(readiness)); }

}  // namespace app::dashboard
