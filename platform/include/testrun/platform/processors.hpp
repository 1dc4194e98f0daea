#pragma once

namespace testrun::platform {

// Processors this process may run on; 0 when the system reports none.
unsigned processor_count();

}  // namespace testrun::platform
