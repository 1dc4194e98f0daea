// Catch2 v2's own main, compiled once apart from the generated test sources.
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
