#pragma once
// The protected credential store "credentials", on the platform's secret
// store through QtKeychain (the Secret Service over D-Bus here, the
// Credential Manager on Windows):
//   set {name, value} -> null      get {name} -> the value, or null when none is stored
//   delete {name}     -> null (also when none was stored)
//   reserve {name}    -> null: a value for `name` is on its way (the answer of
//                        a request that replaces it), to be stored with set
//   release {name}    -> null: that reservation has ended, stored or not
// A quit waits, within its bound, for the writes and deletions under way and
// for the reserved names, and logs the names it could not wait for.
// Entries belong to the program's identifier. No value is ever written to the
// log, and there is no plain-file fallback when the store is missing.
#include "framework/plugin.hpp"

#include <map>
#include <string>
#include <vector>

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
  // Names with a write or deletion under way, or reserved, and how many
  // times each (event-loop thread).
  std::vector<std::string> pending() const;
  std::map<std::string, int> writing_;
  std::map<std::string, int> reserved_;
  std::string service_;
};

}  // namespace velbrook::framework
