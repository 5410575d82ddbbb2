#pragma once
// The XDG autostart entry that starts the program when the user logs in:
// a desktop entry file in $XDG_CONFIG_HOME/autostart.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::framework {

// One argument of an Exec line, quoted by the desktop entry rules when it
// holds a reserved character, and escaped for the entry's string value.
std::string quote_exec_argument(std::string_view argument);

// The desktop entry text for starting `executable` with `arguments`.
std::string autostart_entry_text(const std::string& name, const std::string& executable,
                                 const std::vector<std::string>& arguments);

// $XDG_CONFIG_HOME/autostart/<identifier>.desktop under `config_home`.
std::filesystem::path autostart_entry_path(const std::filesystem::path& config_home, const std::string& identifier);

}  // namespace velbrook::framework
