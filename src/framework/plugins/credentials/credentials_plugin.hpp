#pragma once
// The protected credential store "credentials", on the platform's secret
// store through QtKeychain (the Secret Service over D-Bus here, the
// Credential Manager on Windows):
//   set {name, value} -> null      get {name} -> the value, or null when none is stored
//   delete {name}     -> null (also when none was stored)
// Entries belong to the program's identifier. No value is ever written to the
// log, and there is no plain-file fallback when the store is missing.
#include "framework/plugin.hpp"

#include <string>

namespace velbrook::framework {

class CredentialsPlugin : public Plugin {
 public:
  static constexpr size_t kMaxNameLength = 256;
  static constexpr size_t kMaxValueBytes = 64 * 1024;

  std::string_view name() const override { return "credentials"; }
  PermissionSets permissions() const override;
  void start(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  std::string service_;
};

}  // namespace velbrook::framework
