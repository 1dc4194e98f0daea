#pragma once
// The text that -h/--help prints.
#include <string>
#include <string_view>

#include "testrun/model/cli.hpp"

namespace testrun::model {

// The whole help text: the usage line naming program, one row per option, and the closing
// paragraphs, in the words of the dialect; it ends with a line break.
std::string help_text(std::string_view program, CliDialect dialect = CliDialect::Specified);

// One option's help row (without its final line break): the head filled to 24 columns (or
// alone on its line when longer), then the description wrapped at 54 characters, continuation
// rows indented by 24 spaces.
std::string help_row(std::string_view head, std::string_view description);

}  // namespace testrun::model
