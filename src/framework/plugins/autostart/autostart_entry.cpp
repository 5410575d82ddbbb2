#include "framework/plugins/autostart/autostart_entry.hpp"

namespace velbrook::framework {

std::string quote_exec_argument(std::string_view argument) {
  // Reserved characters of the Exec key: an argument holding one of them is
  // put in double quotes, with ", `, $ and \ escaped by a backslash inside.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string arg;
  for (char c : argument) {
    if (c == '%')
      arg += "%%";  // field codes start with %
    else
      arg += c;
  }
  std::string out = arg;
  if (arg.empty() || arg.find_first_of(kReserved) != std::string::npos) {
    out = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  // The Exec value is a string value as well, where a backslash is written twice.
  std::string escaped;
  for (char c : out) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\t')
      escaped += "\\t";
    else
      escaped += c;
  }
  return escaped;
}

std::string autostart_entry_text(const std::string& name, const std::string& executable,
                                 const std::vector<std::string>& arguments) {
  std::string exec = quote_exec_argument(executable);
  for (const auto& arg : arguments) exec += " " + quote_exec_argument(arg);
  std::string one_line_name;
  for (char c : name) one_line_name += (c == '\n' || c == '\r') ? ' ' : c;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         one_line_name +
         "\n"
         "Exec=" +
         exec +
         "\n"
         "Terminal=false\n"
         "StartupNotify=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::filesystem::path autostart_entry_path(const std::filesystem::path& config_home, const std::string& identifier) {
  return config_home / "autostart" / (identifier + ".desktop");
}

}  // namespace velbrook::framework
