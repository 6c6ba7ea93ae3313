#include "runtime/util/edition_registry.h"

#include "runtime/util/edition.h"
#include "runtime/util/registry.h"
#include "runtime/util/text_convert.h"

namespace brx::util {

namespace {

constexpr wchar_t kProductSubKey[] = L"\\SOFTWARE\\Dorsk\\Ombrix";

}  // namespace

std::wstring ProductRegistryPath(const wchar_t* root) {
  return std::wstring(root) + kProductSubKey;
}

std::wstring EditionRegistryPath(const wchar_t* root, const std::wstring& edition_key) {
  return ProductRegistryPath(root) + L"\\" + edition_key;
}

void WriteEditionValues(const std::wstring& key_path, const std::wstring& program_folder,
                        const std::wstring& edition_key) {
  // One rewrite of the hive for all seven (each is synced to disk), and
  // none on a start that finds them as they are.
  using platform::registry::NamedValue;
  WriteRegistryValues(
      key_path,
      {NamedValue::String("Directory", WideToUtf8(program_folder)),
       NamedValue::String("Application", "Ombrix.exe"), NamedValue::String("Dll", "OBDaemon.dll"),
       NamedValue::String("Version", WideToUtf8(GetEditionVersion())),
       NamedValue::String("Key", WideToUtf8(edition_key)),
       NamedValue::String("KeyDesc", WideToUtf8(GetEditionKeyDesc())),
       NamedValue::Dword("InstallHook", GetEditionInstallHook() ? 1 : 0)});
}

}  // namespace brx::util
