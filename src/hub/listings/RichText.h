#pragma once

#include <string>
#include <string_view>

// Text from the platform shown in rich-text elements: every "<" is wrapped so that it reads as a
// plain character and can open no tag, while the app's own tags around it still work.
namespace RichText {

std::string Escape(std::string_view value);

}  // namespace RichText
