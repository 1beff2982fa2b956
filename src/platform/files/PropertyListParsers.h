#pragma once
// The two formats behind parsePropertyList.
#include "platform/files/PropertyList.h"

namespace ovra::plist_detail {

std::optional<PlistValue> parseBinary(std::string_view bytes, const PlistLimits& limits);
std::optional<PlistValue> parseXml(std::string_view bytes, const PlistLimits& limits);

} // namespace ovra::plist_detail
