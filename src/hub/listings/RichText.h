#pragma once

#include <string>
#include <string_view>

// Text from the platform shown in rich-text elements: every "<" is wrapped so that it reads as a
// plain character and can open no tag, while the app's own tags around it still work.
namespace RichText {

std::string Escape(std::string_view value);

// `value` without its "<p>" and "</p>" tags (descriptions and package names come with them);
// the paragraphs run together with no separator where the tags were.
std::string WithoutParagraphTags(std::string value);

}  // namespace RichText
