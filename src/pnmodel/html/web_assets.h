// The viewer's web files (three.js, its add-ons, the page's shell, its own
// modules and styles), built into the program so that `pnmodel html` needs
// nothing else.
#pragma once

#include <span>
#include <string_view>

namespace pngen::pnmodel {

struct WebAsset {
  std::string_view name;  ///< module name ("three", "pnview/main") or file name ("page.css", "page.html")
  std::string_view text;
};

/// Every embedded web file, in the order the build lists them.
std::span<const WebAsset> web_assets();

}  // namespace pngen::pnmodel
