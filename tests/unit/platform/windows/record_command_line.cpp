// Stands in for an update installer and for a URL scheme's handler in the shell_execute tests:
// writes the command line it was started with, as UTF-16, to command-line.txt in its current
// folder (the one it was started in). The text goes to a file beside it first and is then moved
// into place, so a reader never sees half of it.
#include <windows.h>

#include <cwchar>

int main() {
  const wchar_t* record = L"command-line.txt";
  const wchar_t* partial = L"command-line.txt.part";
  HANDLE file = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  const wchar_t* line = GetCommandLineW();
  const auto bytes = static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t));
  DWORD written = 0;
  const bool complete = WriteFile(file, line, bytes, &written, nullptr) && written == bytes;
  CloseHandle(file);
  if (!complete) return 3;
  return MoveFileExW(partial, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
