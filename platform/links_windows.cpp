#include "platform/links.h"

namespace os {

std::optional<std::string> ReadLink(const std::string&) {
    return std::nullopt;
}

std::optional<std::string> FinalTarget(const std::string&) {
    return std::nullopt;
}

std::optional<int> DescriptorNamedBy(const std::string&) {
    return std::nullopt;
}

}  // namespace os
