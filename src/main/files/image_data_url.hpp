#pragma once
// get_image_base64: a local image file as a data URL, for previews.
#include "core/result.hpp"

#include <optional>
#include <string>

namespace velbrook::host {

// The media type of a supported image extension (lower case), or none.
std::optional<std::string> image_media_type(const std::string& lower_extension);

// The file as it is, or, when it is larger than kPreviewAsIsBytes, scaled
// down as a PNG.
Result<std::string> image_data_url(const std::string& file_path);

}  // namespace velbrook::host
