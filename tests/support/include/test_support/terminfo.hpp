#pragma once
// Terminfo databases compiled by the real tic, and what infocmp says about the system's
// entries. A Windows test cannot run either (Wine passes a Linux program neither its
// standard streams nor its exit status), so the Windows build runs them on the Linux host
// beforehand (testrun_prebuild_terminfo in CMake) and these read the results from the build tree.
#include <filesystem>
#include <string>

namespace test_support {

// The database tic makes of the terminfo sources in the file at `source`; `extended` keeps
// extended capabilities (tic -x). On Linux tic compiles it now, into a scratch folder.
std::filesystem::path terminfo_database(const std::filesystem::path& source, bool extended = false);

// What `infocmp -1 [flag] name` prints about an entry of the system's database (flag ""
// or "-L"). A Windows build has it for the entries testrun_prebuild_terminfo names.
std::string infocmp_output(const std::string& name, const std::string& flag);

}  // namespace test_support
