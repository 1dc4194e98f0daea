// A test file pays to compile what it includes itself, not a pile of standard headers behind
// the checks: <testrun/testrun.hpp> must leave the large ones out. Compiling this file is the
// test (libstdc++ names each header's include guard so).
#include "testrun/testrun.hpp"

#if defined(_GLIBCXX_STRING) || defined(_GLIBCXX_STRING_VIEW) || defined(_GLIBCXX_VECTOR) ||                          \
    defined(_GLIBCXX_FUNCTIONAL) || defined(_GLIBCXX_OPTIONAL) || defined(_GLIBCXX_UTILITY) ||                        \
    defined(_GLIBCXX_TYPE_TRAITS) || defined(_GLIBCXX_CONCEPTS) || defined(_GLIBCXX_MEMORY) ||                        \
    defined(_GLIBCXX_CHARCONV) || defined(_GLIBCXX_VARIANT) || defined(_GLIBCXX_CHRONO) || defined(_GLIBCXX_TUPLE) || \
    defined(_GLIBCXX_ATOMIC) || defined(_GLIBCXX_MUTEX) || defined(_GLIBCXX_IOSTREAM)
#error "<testrun/testrun.hpp> includes a large standard header"
#endif
