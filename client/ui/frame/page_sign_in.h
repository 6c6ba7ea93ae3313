#pragma once

#include <string>

// The sign-in reply as a page may see it: every "CipherPassword" member,
// at any depth, taken out (the session stays; the page works with it).
// Of a reply that cannot be read as JSON the page gets nothing (an empty
// text).
std::wstring SignInTextForPage(const std::wstring& reply);
