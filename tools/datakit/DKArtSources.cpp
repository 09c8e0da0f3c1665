/*
 * Helpers for reading art descriptions from TOML: one lists the description files of a folder, the
 * others check a table's fields. A bad field throws DKArtFault, whose text starts with where, the
 * caller's name for the place.
 */
#include "tools/datakit/DKArtSources.h"

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

std::vector<fs::path> DKArtDescriptionsIn(const fs::path &folder) {
  std::vector<fs::path> sources;
  std::error_code failure;
  // With the error code a missing folder gives an empty list instead of an exception.
  if (fs::is_directory(folder, failure))
    for (const fs::directory_entry &entry :
         fs::directory_iterator(folder, failure))
      if (entry.is_regular_file() && entry.path().extension() == ".toml")
        sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  return sources;
}

uint32_t DKArtColour(const toml::table &t, const char *key, uint32_t fallback,
                     const std::string &where) {
  const toml::node *n = t.get(key);
  // Only a missing key gives the fallback; a present value of the wrong kind is a fault.
  if (n == nullptr)
    return fallback;
  const std::optional<std::string> text = n->value<std::string>();
  // Seven characters are the # and six digits: "#ff8000" becomes 0xff8000.
  if (!text || text->size() != 7 || (*text)[0] != '#' ||
      text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    throw DKArtFault{where + ": " + key + " is a \"#rrggbb\" text"};
  return uint32_t(std::stoul(text->substr(1), nullptr, 16));
}

std::string DKArtName(const toml::table &t, const char *key,
                      const std::string &where) {
  // A missing key and a value that is not text both give an empty optional, so there is no
  // fallback here.
  const std::optional<std::string> v = t[key].value<std::string>();
  if (!v || v->empty() || v->size() > 64 ||
      v->find_first_of("\\/") != std::string::npos)
    throw DKArtFault{where + ": " + key +
                     " is a name of 1 to 64 bytes without a slash"};
  return *v;
}

void DKArtCheckKeys(const toml::table &t,
                    std::initializer_list<const char *> known,
                    const std::string &where, const char *what) {
  for (const auto &[key, value] : t) {
    const std::string k(key.str());
    // The first unknown key ends the check, so a misspelt optional field is reported instead of
    // ignored.
    if (std::none_of(known.begin(), known.end(),
                     [&k](const char *name) { return k == name; }))
      throw DKArtFault{where + ": " + k + " is not a field of " + what};
  }
}
