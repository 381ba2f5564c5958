// Stands in for pellucora-core.exe inside the installers of test_installers.py: each start adds
// its arguments (the program path left out), split the way the program splits them, to
// launches.txt beside the .exe, as UTF-8: one start per line, the arguments separated by tabs
// and the line starting with the number of arguments. The file is written whole to a .part file
// and moved into place, so a reader never sees half a line.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace {

std::wstring folder_of_this_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\'));
}

std::string read_all(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

}  // namespace

int wmain() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return 2;
  std::string line = std::to_string(count - 1);
  for (int i = 1; i < count; ++i) {
    line += '\t';
    line += pellucora::platform::windows::to_utf8(arguments[i]);
  }
  LocalFree(arguments);

  const std::wstring folder = folder_of_this_program();
  const std::wstring record = folder + L"\\launches.txt";
  const std::wstring partial = record + L".part";
  const std::string text = read_all(record) + line + "\n";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const bool complete =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  CloseHandle(file);
  if (!complete) return 4;
  return MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
