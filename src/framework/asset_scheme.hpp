#pragma once
// The velbrook://localhost scheme that serves the embedded assets.
#include <string_view>

class QWebEngineProfile;

namespace velbrook::framework {

inline constexpr std::string_view kAssetScheme = "velbrook";
inline constexpr std::string_view kAssetOrigin = "velbrook://localhost";

// Must run before the QApplication is created.
void register_asset_scheme();
// Installs the handler on a profile.
void install_asset_scheme(QWebEngineProfile* profile);

}  // namespace velbrook::framework
