#pragma once

#include <string>
#include <vector>

namespace uilib {

// A local page is judged by the file it loads, not by the text of its
// address: the engine keeps "%2F" as written while its file loader decodes
// it and resolves "..", so "html/..%2Fother.html" reads as inside the html
// folder and loads a file beside it; a link inside the folder may point
// anywhere.

// The file a file: address loads: its path (without query and fragment)
// percent-decoded, ".." resolved by the text as the loader does, then every
// link followed. Empty when the address is not a local file: address, or
// the file is missing or no regular file.
std::string LoadedLocalFile(const std::string& url);

// True when `url` starts with one of `prefixes` (UrlAllowed) and, for a
// file: prefix, the file it loads (LoadedLocalFile) lies inside the folder
// the prefix names (a prefix ending in "/") or is the very file it names.
bool PageTrusted(const std::string& url, const std::vector<std::string>& prefixes);

// The address that names the file `url` loads as it is (FileUrl of
// LoadedLocalFile, the query and fragment kept), or empty when it loads no
// regular file.
std::string RealLocalPageUrl(const std::string& url);

}  // namespace uilib
