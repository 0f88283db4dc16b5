#pragma once
// The panel's 151 images as the editor registers them (id, name, file stem, frame count and
// orientation), seen from the art tool.
#include <string>
#include <vector>

#include "UIConfigManagerInitParams.h"

namespace art {

using ImageRow = ::ImageRow;

// In registration order.
const std::vector<ImageRow>& ImageRows();
// The row of an image name, or null.
const ImageRow* FindImage(const std::string& name);
// The image's file name within the image folder ("main-bg.png").
std::string FileName(const ImageRow& row);

}  // namespace art
