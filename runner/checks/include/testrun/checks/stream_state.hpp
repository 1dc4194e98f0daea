#pragma once
// The format and error state of the standard C++ streams, which one test must not leave to
// the next: a failed insertion sets badbit and silences every later insertion, and
// std::hex or a fill character would change how later tests print; a stream buffer a test
// installed and destroyed would crash the next test that prints.

namespace testrun::checks {

// Puts std::cout, std::cerr and std::clog back into the state they had when this was first
// called (the process's initial state when it is called before any test runs): stream
// buffer, error state, format flags, width, precision and fill. Only what differs is
// written, so tests that leave the streams alone share them without writes.
void reset_standard_streams();

// The end of a test, on its thread while its output is still routed: what the test left in
// the C streams' buffers goes into its own capture; the C streams, the C++ streams and
// descriptors 1 and 2 are put back as the runner set them up.
void restore_standard_streams();

}  // namespace testrun::checks
