#include "main/selection/hook_script.hpp"

#include <nlohmann/json.hpp>

namespace velbrook::host {

namespace {

// A guarded call of window.<hook>(data). The data object is written by the
// JSON library: strings become literals with quotes, backslashes and control
// characters escaped, integers plain decimals. Its text is valid JavaScript
// (a JSON text is an expression since ES2019, U+2028 and U+2029 included).
std::string hook_call(const char* hook, const nlohmann::ordered_json& data, HookTiming timing) {
  const std::string argument = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string call =
      std::string("if (typeof window.") + hook + " === 'function') {\n  window." + hook + "(" + argument + ");\n}";
  if (timing == HookTiming::Now) return call;
  return "setTimeout(() => {\n" + call + "\n}, 100);";
}

}  // namespace

std::string toolbar_data_script(const std::string& text, std::int32_t x, std::int32_t y) {
  nlohmann::ordered_json data;
  data["text"] = text;
  data["x"] = x;
  data["y"] = y;
  return hook_call("setToolbarData", data, HookTiming::After100ms);
}

std::string translation_data_script(const std::string& text, const std::string& mode, HookTiming timing) {
  nlohmann::ordered_json data;
  data["text"] = text;
  data["mode"] = mode;
  return hook_call("setTranslationData", data, timing);
}

}  // namespace velbrook::host
