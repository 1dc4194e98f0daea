#include "app/dashboard/records.hpp"

#include <ostream>

namespace app::dashboard {

std::string_view readiness_text(CardReadiness readiness) {
  switch (readiness) {
    case CardReadiness::Ready:
      return "Ready";
    case CardReadiness::MissingImage:
      return "MissingImage";
    case CardReadiness::MissingNote:
      return "MissingNote";
    case CardReadiness::MissingPartialData:
      return "MissingPartialData";
  }
  // A byte holding no defined code (only reachable through a cast); never crash on it.
  return "CardReadiness(?)";
}

std::ostream& operator<<(std::ostream& out, CardReadiness readiness) {
  const std::string_view text = readiness_text(readiness);
  out.width(0);
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace app::dashboard
